#include "app/models_command.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brains/model_catalog.h"
#include "bridge/stored_keys.h"
#include "core/errors.h"
#include "core/json.h"
#include "host/curl_http_client.h"

namespace zindra {

namespace {

// Model names and ids come from the gateway: control characters in them
// must not reach the terminal, where they could move the cursor or worse.
std::string terminalSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    bool c1 = byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
              static_cast<unsigned char>(text[i + 1]) >= 0x80;
    if (byte < 0x20 || byte == 0x7F || c1) {
      out += "\xEF\xBF\xBD";
      if (c1) ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void printGroups(const std::vector<ModelGroup>& groups, const std::string& defaultId) {
  bool first = true;
  for (const auto& group : groups) {
    if (!first) std::cout << "\n";
    first = false;
    std::cout << terminalSafe(group.label) << "\n";
    for (const auto& model : group.models) {
      std::cout << (model.id == defaultId ? "  * " : "    ") << terminalSafe(model.id) << "  "
                << terminalSafe(model.label) << "\n";
    }
  }
  std::cout << "\n* 默认模型：" << terminalSafe(defaultId) << "\n";
}

void printModels(const std::vector<ModelEntry>& models, bool json) {
  std::string defaultId = pickDefaultModel(models, "");
  if (json) {
    std::cout << prettyJson(pickerJson(models, defaultId)) << "\n";
  } else {
    printGroups(groupModels(models), defaultId);
  }
  std::cout.flush();
}

// The error line: a gateway that echoes the request back must not get the
// key printed.
void reportFailure(const std::string& key) {
  std::string line = userMessage(std::current_exception());
  if (key.size() >= 4) {
    for (auto at = line.find(key); at != std::string::npos; at = line.find(key, at)) {
      line.replace(at, key.size(), "***");
    }
  }
  std::cerr << terminalSafe(line) << "\n";
}

// The live catalogue, or nullopt after telling why not.
std::optional<std::vector<ModelEntry>> fetchLiveModels() {
  CurlHttpClient http;
  std::string key = storedKey("openrouter_key");
  try {
    return fetchModelCatalog(key, http, "", nullptr);
  } catch (const ZindraError& e) {
    reportFailure(key);
    if (e.code() == "brain_missing") {
      std::cerr << "先保存 Key：zindra keys set openrouter（从标准输入读入），或设置环境变量 ZINDRA_OPENROUTER_KEY。\n";
    }
  } catch (...) {
    reportFailure(key);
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
