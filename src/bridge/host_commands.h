#pragma once
// The host's own commands: secrets, local CLIs, the HTTP relay and files.
// Each decodes its JSON arguments and fails with the plain text the host
// words (the system's own for files and HTTP, Chinese for the CLI runner).
#include "core/json.h"

namespace zindra {

Json getSecretCommand(const Json& json);
Json setSecretCommand(const Json& json);
Json detectClisCommand(const Json& json);
Json runCliBrainCommand(const Json& json);
Json httpFetchCommand(const Json& json);
Json writeFileCommand(const Json& json);

}  // namespace zindra
