#include "app/research_command.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/interrupts.h"
#include "app/terminal_progress.h"
#include "brains/demo_brain.h"
#include "brains/openrouter_brain.h"
#include "core/errors.h"
#include "core/text.h"
#include "host/curl_http_client.h"
#include "host/secret_store.h"
#include "research/run.h"
#include "sources/mock_source.h"

namespace zindra {

namespace {

// Brains and sources that exist in the product but are not wired into the
// terminal yet; naming them is not a usage error, just not possible today.
const std::vector<std::string> knownBrains = {"demo", "openrouter", "claude", "codex", "grok"};
const std::vector<std::string> knownSources = {"mock", "tikhub", "custom"};

// The OpenRouter key: ZINDRA_OPENROUTER_KEY for scripts, else the secret store
// the app uses. Never printed.
std::string openRouterKey() {
  if (const char* key = std::getenv("ZINDRA_OPENROUTER_KEY"); key && *key) return key;
  return getSecret("openrouter_key").value_or("");
}

std::unique_ptr<Brain> makeBrain(const ResearchCommandOptions& options, HttpClient& http) {
  if (options.brain == "demo") return std::make_unique<DemoBrain>();
  if (options.brain == "openrouter") return std::make_unique<OpenRouterBrain>(openRouterKey(), options.model, http);
  return nullptr;
}

std::unique_ptr<VideoSource> makeSource(const std::string& kind) {
  if (kind == "mock") return std::make_unique<MockVideoSource>();
  return nullptr;
}

bool writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

CLI::App* addResearchCommand(CLI::App& app, ResearchCommandOptions& options) {
  CLI::App* research = app.add_subcommand("research", "Run one research in the terminal and print the brief");
  research->add_option("keyword", options.keyword, "Chinese product or selling-point word, e.g. 空气炸锅")->required();
  research->add_option("--market", options.market, "Market: MY or SG")
      ->check(CLI::IsMember({"MY", "SG"}))
      ->capture_default_str();
  research->add_option("--brain", options.brain, "Language model: demo or openrouter")
      ->check(CLI::IsMember(knownBrains))
      ->capture_default_str();
  research->add_option("--model", options.model, "OpenRouter model id (default ~openai/gpt-mini-latest)");
  research->add_option("--source", options.source, "Data source: mock (built-in demo data)")
      ->check(CLI::IsMember(knownSources))
      ->capture_default_str();
  research->add_flag("--json", options.json, "Print the whole research session as JSON instead of the brief");
  research->add_option("--out", options.outFile, "Also write the brief's Markdown to this file");
  return research;
}

int runResearchCommand(const ResearchCommandOptions& options) {
  std::string keyword = trimWhite(options.keyword);
  if (keyword.empty()) {
    std::cerr << "zindra research: 关键词不能为空。\n";
    return 2;
  }
  CurlHttpClient http;
  auto brain = makeBrain(options, http);
  if (!brain) {
    std::cerr << "zindra research: 模型 \"" << options.brain
              << "\" 在终端里还不能用，目前只支持 --brain demo 和 --brain openrouter。\n";
    return 2;
  }
  auto source = makeSource(options.source);
  if (!source) {
    std::cerr << "zindra research: 数据源 \"" << options.source
              << "\" 在终端里还不能用，目前只支持 --source mock（内置演示数据）。\n";
    return 2;
  }

  CancelToken stop;
  InterruptGuard interrupts(stop);
  TerminalProgress progress(stderr);

  ResearchSession session;
  try {
    session = runResearch(ResearchOptions{
        .country = options.market,
        .keyword = keyword,
        .wordPack = std::nullopt,
        .source = *source,
        .brain = *brain,
        .signal = &stop,
        .onProgress = [&](const ProgressEvent& event) { progress.show(event); },
    });
  } catch (...) {
    progress.finish();
    std::cerr << userMessage(std::current_exception()) << "\n";
    return 1;
  }
  progress.finish();

  const std::string& markdown = session.brief.markdown;
  if (options.json) {
    std::cout << prettyJson(toJson(session)) << "\n";
  } else {
    std::cout << markdown;
  }
  std::cout.flush();

  if (!options.outFile.empty() && !writeText(options.outFile, markdown)) {
    std::cerr << "zindra research: 写不了文件 " << options.outFile << "\n";
    return 1;
  }
  return session.brief.incomplete ? 4 : 0;
}

}  // namespace zindra
