#include "app/models_command.h"

#include <CLI/CLI.hpp>
#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/terminal_text.h"
#include "brains/model_catalog.h"
#include "bridge/stored_keys.h"
#include "core/errors.h"
#include "core/json.h"
#include "host/curl_http_client.h"

namespace zindra {

namespace {

// Model names and ids come from the gateway: on a terminal, what they hold
// must not act on it, as for everything `zindra research` prints.
std::string groupsText(const std::vector<ModelGroup>& groups, const std::string& defaultId) {
  std::string text;
  bool first = true;
  for (const auto& group : groups) {
    if (!first) text += "\n";
    first = false;
    text += group.label + "\n";
    for (const auto& model : group.models) {
      text += (model.id == defaultId ? "  * " : "    ") + model.id + "  " + model.label + "\n";
    }
  }
  return text + "\n* 默认模型：" + defaultId + "\n";
}

void printModels(const std::vector<ModelEntry>& models, bool json) {
  std::string defaultId = pickDefaultModel(models, "");
  const std::string text =
      json ? prettyJson(pickerJson(models, defaultId)) + "\n" : groupsText(groupModels(models), defaultId);
  std::cout << forOutput(STDOUT_FILENO, text);
  std::cout.flush();
}

// The error line: a gateway that echoes the request back must not get a key
// printed, nor its text act on the terminal.
void reportFailure() {
  std::cerr << forOutput(STDERR_FILENO, redactStoredKeys(userMessage(std::current_exception()))) << "\n";
}

// The live catalogue, or nullopt after telling why not.
std::optional<std::vector<ModelEntry>> fetchLiveModels() {
  CurlHttpClient http;
  std::string key = storedKey("openrouter_key");
  try {
    return fetchModelCatalog(key, http, "", nullptr);
  } catch (const ZindraError& e) {
    reportFailure();
    if (e.code() == "brain_missing") {
      std::cerr << "先保存 Key：zindra keys set openrouter（从标准输入读入），或设置环境变量 ZINDRA_OPENROUTER_KEY。\n";
    }
  } catch (...) {
    reportFailure();
  }
  return std::nullopt;
}

}  // namespace

CLI::App* addModelsCommand(CLI::App& app, ModelsCommandOptions& options) {
  CLI::App* models = app.add_subcommand("models", "List the OpenRouter models a research can use");
  models->add_flag("--json", options.json, "Print the groups and the default model as JSON");
  return models;
}

int runModelsCommand(const ModelsCommandOptions& options) {
  // No interrupt guard: nothing is written, so Ctrl-C may simply end the process.
  if (auto live = fetchLiveModels()) {
    std::cerr << "已加载 " << live->size() << " 个聊天模型\n";
    printModels(*live, options.json);
    return 0;
  }
  std::cerr << "下面是内置的模型列表。\n";
  printModels(builtInModels(), options.json);
  return 1;
}

}  // namespace zindra
