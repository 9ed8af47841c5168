#include "bridge/host_commands.h"

#include <iostream>

#include "assembly/host_cli_brain.h"
#include "host/cli_lookup.h"
#include "host/cli_runner.h"
#include "host/file_store.h"
#include "host/http_fetch.h"
#include "host/secret_store.h"

namespace zindra {

Json getSecretCommand(const SecretKeyArgs& args) {
  auto value = getSecret(args.key);
  return value ? Json(*value) : Json();
}

Json setSecretCommand(const SetSecretArgs& args) {
  // The command answers null whatever happened to an unreadable fallback
  // file; where it was moved to goes to whoever watches this process.
  if (std::optional<std::string> notice = setSecret(args.key, args.value)) std::cerr << "zindra: " << *notice << "\n";
  return nullptr;
}

Json detectClisCommand(const NoArguments&) { return toJson(detectClis()); }

Json probeCliCommand(const ProbeCliArgs& args) { return probeCliOnHost(args.kind.value); }

Json runCliBrainCommand(const RunCliBrainArgs& args) {
  try {
    return runCliBrainSync(args.input);
  } catch (const CliRunError&) {
    throw;
  } catch (const std::exception& e) {
    // Anything but the runner's own outcome means the pooled job broke off.
    throw std::runtime_error(std::string("本机 CLI 调用中断：") + e.what());
  }
}

Json httpFetchCommand(const HttpFetchArgs& args) {
  HttpRequest request;
  request.url = args.url;
  request.method = args.method;
  request.headers = args.headers;
  request.body = args.body;
  return toJson(relayFetch(request, nullptr));
}

Json writeFileCommand(const WriteFileArgs& args) {
  writeFile(args.path, args.contents);
  return nullptr;
}

}  // namespace zindra
