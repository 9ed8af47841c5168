/*
 * Runs one research from the command line. addResearchCommand binds the flags to an options struct
 * and refuses bad values during parsing; runResearchCommand then checks what spans options or
 * needs the trimmed keyword, and either prints an estimate or carries out the run. Results go to
 * stdout, while progress, evidence and errors go to stderr, so redirected output holds the brief
 * or JSON alone. The exit status tells a script how it ended.
 */
#include "app/research_command.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <unistd.h>

#include "app/cli_errors.h"
#include "app/interrupts.h"
#include "app/run_evidence.h"
#include "app/terminal_progress.h"
#include "app/terminal_text.h"
#include "bridge/engine_parts.h"
#include "bridge/run_pricing.h"
#include "bridge/stored_keys.h"
#include "core/country.h"
#include "core/errors.h"
#include "core/text.h"
#include "host/atomic_file.h"
#include "host/curl_http_client.h"
#include "host/file_store_error.h"
#include "research/run.h"
#include "research/word_pack.h"
#include "sources/open_source.h"

namespace zindra {

namespace {

// A check that refuses as the bridge refuses, so the two front doors read
// alike.
CLI::Validator refusingAs(void (*check)(std::string_view), const char* description) {
  // CLI11 takes an empty string as accepted and any other as the error to show. Only ZindraError
  // is turned into such a text; another exception leaves the validator.
  return CLI::Validator(
      [check](std::string& value) -> std::string {
        try {
          check(value);
          return {};
        } catch (const ZindraError& error) {
          return error.message();
        }
      },
      description);
}

// The looked-up country is dropped here: only whether the call throws matters. The run looks it up
// again from the same text.
const CLI::Validator marketCode = refusingAs([](std::string_view code) { countryOrRefuse(code); }, "MY|SG");
const CLI::Validator sourceKind = refusingAs([](std::string_view kind) { sourceKindOf(kind); }, "mock|tikhub|custom");

BrainSetting brainSettingOf(const ResearchCommandOptions& options) {
  return terminalBrainSetting(options.brain, options.model);
}

// Empty, or why the brief could not be written. A folder that is not there
// is not made: on the command line that is more often a typing slip than a
// wish.
std::string writeBrief(const std::string& path, const std::string& markdown) {
  // A bare "brief.md" has an empty parent and means the current folder, so the folder check is
  // skipped for it. With the error_code overload, a folder that cannot be examined counts as not
  // there instead of throwing.
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code error;
  if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
    return "没法写入 " + path + "（没有文件夹 " + folder.string() + "）";
  }
  try {
    writeFileAtomically(path, markdown);
  } catch (const FileStoreError& failure) {
    return failure.what();
  }
  return {};
}

}  // namespace

// Also the list `--brain` is checked against. A name added here without a branch in
// terminalBrainSetting is treated as a local tool.
const std::vector<std::string>& terminalBrainNames() {
  static const std::vector<std::string> names = {"demo", "openrouter", "claude", "codex", "grok"};
  return names;
}

// The terminal names a tool directly; the engine knows it as a CLI brain.
BrainSetting terminalBrainSetting(const std::string& brain, const std::string& model) {
  BrainSetting setting;
  if (brain == "demo") {
    setting.kind = BrainKind::demo;
  } else if (brain == "openrouter") {
    setting.kind = BrainKind::openrouter;
    setting.model = model;
  } else {
    // Whatever is neither demo nor openrouter lands here unchecked, so callers must pass a name
    // from terminalBrainNames(). The model is dropped for this kind, as for demo.
    setting.kind = BrainKind::cli;
    setting.cli = brain;
  }
  return setting;
}

// CLI11 keeps references to the fields of `options`, so the struct must outlive parsing. The
// defaults shown in the help are the values the fields hold at this moment.
CLI::App* addResearchCommand(CLI::App& app, ResearchCommandOptions& options) {
  CLI::App* research = app.add_subcommand("research", "Run one research in the terminal and print the brief");
  research->add_option("keyword", options.keyword, "Chinese product or selling-point word, e.g. 空气炸锅")->required();
  research->add_option("--market", options.market, "Market: MY or SG")
      ->check(marketCode)
      ->capture_default_str();
  research->add_option("--brain", options.brain,
                       "Language model: demo, openrouter, or a local tool: claude, codex, grok")
      ->check(oneOf(terminalBrainNames(), "脑子"))
      ->capture_default_str();
  research->add_option("--model", options.model, "OpenRouter model id (default ~openai/gpt-mini-latest)");
  research->add_option("--source", options.source,
                       "Data source: mock (built-in demo data), tikhub, or custom (an MCP server, see --mcp-url)")
      ->check(sourceKind)
      ->capture_default_str();
  research->add_option("--mcp-url", options.mcpUrl, "The custom MCP server's endpoint address");
  research->add_flag("--json", options.json, "Print the whole research session as JSON instead of the brief");
  research->add_option("--out", options.outFile, "Also write the brief's Markdown to this file");
  research->add_flag("--estimate", options.estimate,
                     "Print the calls, tokens and cost a run would take, and run nothing");
  research->add_option("--parallel", options.parallel,
                       "Calls in flight at once, to the source and to the model alike: 1 (one after another) to 8; "
                       "a local CLI brain runs at most 2")
      ->check(CLI::Range(1, maxParallelCalls))
      ->capture_default_str();
  return research;
}

int runResearchCommand(const ResearchCommandOptions& options) {
  // Bytes that are no text would go into the brief's title and every prompt.
  if (!isValidUtf8(options.keyword)) {
    std::cerr << "zindra research: 关键词不是有效的 UTF-8 文本。\n";
    return 2;
  }
  // Everything below uses this trimmed copy, so " 空气炸锅 " and "空气炸锅" are the same research, and a
  // keyword of blanks alone is refused as empty.
  std::string keyword = trimWhite(options.keyword);
  if (keyword.empty()) {
    std::cerr << "zindra research: 关键词不能为空。\n";
    return 2;
  }
  try {
    checkKeywordLength(keyword);
  } catch (const ZindraError& refusal) {
    std::cerr << "zindra research: " << refusal.message() << "\n";
    return 2;
  }
  if (!options.mcpUrl.empty() && options.source != "custom") {
    std::cerr << "zindra research: --mcp-url 只用于 --source custom。\n";
    return 2;
  }
  const SourceSetting sourceSetting{.kind = options.source, .url = options.mcpUrl};
  // Returns before the interrupt guard and the progress display exist. Exceptions from the
  // estimate are not caught here, unlike those of the run below.
  if (options.estimate) {
    CurlHttpClient http;
    RunEstimate estimate = estimateFor(brainSettingOf(options), sourceSetting, keyword, options.market, std::nullopt, http);
    std::cout << (options.json ? prettyJson(toJson(estimate)) : "预估：" + estimateSummary(estimate)) << "\n";
    return 0;
  }
  // Declared ahead of the guard and the run, which both refer to it, so it is destroyed after
  // them.
  CancelToken stop;
  InterruptGuard interrupts(stop);
  TerminalProgress progress(stderr);

  CurlHttpClient http;
  ResearchSession session;
  try {
    session = researchWith(
        RunSettings{
            .country = countryOrRefuse(options.market),
            .keyword = keyword,
            .wordPack = std::nullopt,
            .source = SourceSetting{.kind = options.source, .url = options.mcpUrl},
            .brain = brainSettingOf(options),
            .signal = &stop,
            .onProgress = [&](const ProgressEvent& event) { progress.show(event); },
            .parallel = options.parallel,
        },
        http);
  } catch (...) {
    // Progress shares stderr with the message, so it is finished first. Keys are redacted before
    // forOutput treats the text; the other way round, a changed key might no longer match.
    progress.finish();
    std::cerr << forOutput(STDERR_FILENO, redactStoredKeys(userMessage(std::current_exception()))) << "\n";
    return 1;
  }
  progress.finish();
  printRunEvidence(std::cerr, session);

  const std::string& markdown = session.brief.markdown;
  std::cout << forOutput(STDOUT_FILENO, options.json ? prettyJson(toJson(session)) + "\n" : markdown);
  std::cout.flush();

  // Written after printing, so a failed write still leaves the result on stdout. The file gets the
  // Markdown even with `--json`, and without the treatment forOutput gives terminal text. A failed
  // write returns 1 even when the brief is incomplete.
  if (!options.outFile.empty()) {
    if (std::string failure = writeBrief(options.outFile, markdown); !failure.empty()) {
      std::cerr << forOutput(STDERR_FILENO, "zindra research: " + failure) << "\n";
      return 1;
    }
  }
  // An incomplete brief has been printed and saved like a complete one; only the status 4 sets it
  // apart.
  return session.brief.incomplete ? 4 : 0;
}

}  // namespace zindra
