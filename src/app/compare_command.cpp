/*
 * Registers the compare sub-command and runs it: two stored runs become one comparison model,
 * which a language model may extend by pairing themes, and the result is printed as Markdown.
 * Estimates, costs and errors go to stderr, so stdout carries only the Markdown.
 */
#include "app/compare_command.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <iostream>
#include <memory>

#include "app/cli_errors.h"
#include "app/research_command.h"
#include "app/terminal_text.h"
#include "bridge/compare_commands.h"
#include "core/errors.h"
#include "host/curl_http_client.h"
#include "host/data_paths.h"

namespace zindra {

CLI::App* addCompareCommand(CLI::App& app, CompareCommandOptions& options) {
  CLI::App* compare = app.add_subcommand("compare", "Compare two stored runs and print the comparison as Markdown");
  compare->add_option("a", options.a, "The first run's id (from `zindra cmd list_runs`)")->required();
  compare->add_option("b", options.b, "The second run's id; changes read from the first to the second")->required();
  compare->add_flag("--pair-themes", options.pairThemes,
                    "Also ask the model once to pair obstacle themes worded differently");
  // A name outside the list is refused during parsing, so runCompareCommand is not reached.
  compare->add_option("--brain", options.brain, "The model for --pair-themes: demo, openrouter, claude, codex, grok")
      ->check(oneOf(terminalBrainNames(), "脑子"))
      ->capture_default_str();
  compare->add_option("--model", options.model, "OpenRouter model id, with --brain openrouter");
  return compare;
}

int runCompareCommand(const CompareCommandOptions& options) {
  try {
    RunHistory runs(std::make_shared<HistoryStore>(dataRoot()));
    ComparisonModel model = comparisonOf(runs, options.a, options.b);
    if (options.pairThemes) {
      // Having nothing to pair is not a failure: the comparison is still printed and the status
      // stays 0.
      if (!themePairingOffered(model)) {
        std::cerr << "模型配对：两边没有各自独有的主题，不用问模型。\n";
      } else {
        const BrainSetting setting = terminalBrainSetting(options.brain, options.model);
        CurlHttpClient http;
        // The price is known before the call is made.
        const PairingEstimate estimate = themePairingEstimate(model, setting, http);
        std::cerr << "模型配对预估：" << pairingEstimateSummary(estimate) << "\n";
        // The pairing results are read back from `model`, so this must come before the Markdown is
        // made. If it throws, no comparison is printed at all.
        runThemePairing(model, setting, http, estimate);
        std::cerr << "模型配对花费：" << model.pairing.costSummary.value_or("") << "（配上 " << model.pairing.pairsFound
                  << " 对）\n";
      }
    }
    std::cout << forOutput(STDOUT_FILENO, comparisonMarkdown(model));
    return 0;
  } catch (...) {
    // Failures from loading, estimating, pairing and formatting all end here as one message.
    std::cerr << forOutput(STDERR_FILENO, userMessage(std::current_exception())) << "\n";
    return 1;
  }
}

}  // namespace zindra
