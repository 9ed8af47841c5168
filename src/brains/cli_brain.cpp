/*
 * Describes how each command-line tool is called and wraps one run of it as a Brain. The profile
 * functions only build data: arguments, files to write, standard input and the file to read back.
 * CliBrain::complete starts nothing itself but passes a request to the injected runner and checks
 * the text that returns.
 */
#include "brains/cli_brain.h"

#include "core/errors.h"
#include "core/text.h"

namespace zindra {

// Both messages travel as one text. The first heading must stay the same as the one cliSystemLine
// tells the tool to follow.
std::string frameCliPrompt(const std::string& system, const std::string& user) {
  return "【系统要求】\n" + system + "\n\n【用户】\n" + user;
}

CliProfile cliProfile(const std::string& kind, const std::string& system, const std::string& user) {
  std::string prompt = frameCliPrompt(system, user);
  if (kind == "claude") {
    return CliProfile{.args = {"--bare", "--print", "--output-format", "text", "--tools", "", "--disallowedTools", "*",
                               "--system-prompt", cliSystemLine},
                      .files = {},
                      .stdinText = std::move(prompt),
                      .outputFile = std::nullopt};
  }
  if (kind == "grok") {
    // The prompt travels in a file here, so the name after --prompt-file and the CliFile name must
    // stay equal.
    return CliProfile{.args = {"--prompt-file", "prompt.txt", "--system-prompt-override", cliSystemLine,
                               "--output-format", "plain", "--max-turns", "1", "--tools", ""},
                      .files = {CliFile{"prompt.txt", std::move(prompt)}},
                      .stdinText = std::nullopt,
                      .outputFile = std::nullopt};
  }
  // The final "-" makes the tool read its prompt from standard input, and last.txt must match
  // outputFile.
  return CliProfile{.args = {"exec", "--skip-git-repo-check", "--sandbox", "read-only", "--ephemeral", "--color",
                             "never", "--ignore-rules", "--output-last-message", "last.txt", "-"},
                    .files = {},
                    .stdinText = std::move(prompt),
                    .outputFile = "last.txt"};
}

CliProfile versionProbeProfile() { return CliProfile{.args = {"--version"}, .files = {}, .stdinText = {}, .outputFile = {}}; }

CliBrain::CliBrain(std::string kind, CliRunner run) : kind_(std::move(kind)), run_(std::move(run)) {}

std::string CliBrain::complete(const std::string& system, const std::string& user, Signal signal) {
  checkAborted(signal);
  std::string answer = run_(CliBrainRequest{kind_, system, user, signal});
  // Trimming serves only the blank test; the answer itself is returned with its whitespace intact.
  if (trimWhite(answer).empty()) throw ZindraError("brain_empty", cliDisplayName(kind_) + " 没有返回内容。");
  return answer;
}

}  // namespace zindra
