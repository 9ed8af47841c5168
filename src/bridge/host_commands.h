#pragma once
// The host's own commands: secrets, local CLIs, the HTTP relay and files.
// Each takes its decoded arguments (bridge/command_declarations.h) and fails
// with the plain text the host words (the system's own for files and HTTP,
// Chinese for the CLI runner).
#include "bridge/command_declarations.h"
#include "core/json.h"

namespace zindra {

Json getSecretCommand(const SecretKeyArgs& args);
Json setSecretCommand(const SetSecretArgs& args);
Json detectClisCommand(const NoArguments& args);
Json probeCliCommand(const ProbeCliArgs& args);
Json runCliBrainCommand(const RunCliBrainArgs& args);
Json httpFetchCommand(const HttpFetchArgs& args);
Json writeFileCommand(const WriteFileArgs& args);

}  // namespace zindra
