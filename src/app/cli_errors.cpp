/*
 * Rewords CLI11's English parse errors in Chinese, choosing first by exception type and then by
 * patterns over the message text. Reasons written by the oneOf validator are already Chinese and
 * pass through inside a ValidationError. Once useChineseParseErrors has installed the formatter,
 * the app's exit prints its result.
 */
#include "app/cli_errors.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "core/regex.h"
#include "core/text.h"

namespace zindra {

namespace {

// The part of CLI11's text that `pattern`'s first group catches, or none.
std::optional<std::string> caught(const std::string& text, const char* pattern) {
  const Regex regex(pattern);
  if (auto match = regex.search(text)) return match->groups[0];
  return std::nullopt;
}

}  // namespace

std::string alternatives(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  if (names.size() == 1) return names.front();
  // For demo, codex, grok the head is the first two, giving "demo、codex 或 grok".
  std::vector<std::string> head(names.begin(), names.end() - 1);
  return join(head, "、") + " 或 " + names.back();
}

CLI::Validator oneOf(const std::vector<std::string>& names, const std::string& what) {
  // An empty string from the function means the value is accepted. The lambda copies both
  // arguments because the validator outlives this call.
  return CLI::Validator(
      [names, what](std::string& value) -> std::string {
        if (std::find(names.begin(), names.end(), value) != names.end()) return {};
        return what + "只能是 " + alternatives(names) + "，收到的是" + quotedInput(value) + "。";
      },
      join(names, "|"));
}

std::string chineseParseError(const CLI::Error& error) {
  const std::string text = error.what();
  if (dynamic_cast<const CLI::RequiredError*>(&error)) {
    if (text == "A subcommand is required") return "缺少子命令。";
    if (auto name = caught(text, "^(.+) is required$")) return "缺少参数 " + *name + "。";
    return "参数不全（" + text + "）。";
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
    if (auto extra = caught(text, "not expected: (.*)$")) return "多了用不上的参数：" + quotedInput(*extra) + "。";
  }
  if (dynamic_cast<const CLI::ValidationError*>(&error)) {
    // "{option}: {reason}", the reason from this program's own validators.
    const std::size_t colon = text.find(": ");
    // Splits at the first ": ", so a reason may hold further colons: "--brain: X" becomes "参数
    // --brain 不对：X".
    if (colon != std::string::npos) return "参数 " + text.substr(0, colon) + " 不对：" + text.substr(colon + 2);
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
    // Matches text such as "--model: 1 required TEXT missing" and keeps "--model".
    if (auto name = caught(text, "^(\\S+): \\d+ required \\S+ missing$")) return "参数 " + *name + " 后面缺它的值。";
    if (auto name = caught(text, "^(\\S+): At Most 1 required")) return "参数 " + *name + " 只能给一次。";
    return "参数的个数不对（" + quotedInput(text) + "）。";
  }
  if (dynamic_cast<const CLI::ConversionError*>(&error)) {
    if (auto name = caught(text, "^Could not convert: (\\S+) = ")) return "参数 " + *name + " 的值不对。";
    return "参数的值不对（" + quotedInput(text) + "）。";
  }
  // Also reached by extras and validation errors whose text did not match above; the original
  // wording is quoted so that no detail is lost.
  return "命令行不对（" + quotedInput(text) + "）。";
}

void useChineseParseErrors(CLI::App& app) {
  app.failure_message([](const CLI::App*, const CLI::Error& error) {
    return "zindra：" + chineseParseError(error) + "\n用 --help 查看用法。\n";
  });
}

}  // namespace zindra
