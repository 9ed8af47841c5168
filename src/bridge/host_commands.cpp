#include "bridge/host_commands.h"

#include <iostream>

#include "bridge/arguments.h"
#include "host/cli_lookup.h"
#include "host/cli_runner.h"
#include "host/file_store.h"
#include "host/http_fetch.h"
#include "host/secret_store.h"

namespace zindra {

namespace {

RunCliBrainInput decodeCliInput(const Arguments& input) {
  RunCliBrainInput decoded;
  decoded.kind = input.text("kind");
  decoded.args = input.textList("args");
  for (const Arguments& file : input.recordList("files")) {
    decoded.files.push_back(CliFile{file.text("name"), file.text("contents")});
  }
  decoded.stdinText = input.optionalText("stdin");
  decoded.outputFile = input.optionalText("outputFile");
  decoded.timeoutMs = input.optionalUnsigned("timeoutMs");
  return decoded;
}

}  // namespace

Json getSecretCommand(const Json& json) {
  Arguments args("get_secret", json);
  auto value = getSecret(args.text("key"));
  return value ? Json(*value) : Json();
}

Json setSecretCommand(const Json& json) {
  Arguments args("set_secret", json);
  std::string key = args.text("key");
  std::string value = args.text("value");
  // The command answers null whatever happened to an unreadable fallback
  // file; where it was moved to goes to whoever watches this process.
  if (std::optional<std::string> notice = setSecret(key, value)) std::cerr << "zindra: " << *notice << "\n";
  return nullptr;
}

Json detectClisCommand(const Json& json) {
  Arguments args("detect_clis", json);
  return toJson(detectClis());
}

Json runCliBrainCommand(const Json& json) {
  Arguments args("run_cli_brain", json);
  RunCliBrainInput input = decodeCliInput(args.record("input"));
  try {
    return runCliBrainSync(input);
  } catch (const CliRunError&) {
    throw;
  } catch (const std::exception& e) {
    // Anything but the runner's own outcome means the pooled job broke off.
    throw std::runtime_error(std::string("本机 CLI 调用中断：") + e.what());
  }
}

Json httpFetchCommand(const Json& json) {
  Arguments args("http_fetch", json);
  HttpRequest request;
  request.url = args.text("url");
  request.method = args.text("method");
  request.headers = args.pairList("headers");
  request.body = args.optionalText("body");
  return toJson(relayFetch(request, nullptr));
}

Json writeFileCommand(const Json& json) {
  Arguments args("write_file", json);
  std::string path = args.text("path");
  writeFile(path, args.text("contents"));
  return nullptr;
}

}  // namespace zindra
