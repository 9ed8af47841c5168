/*
 * Stores keys from the terminal and shows which are stored. addKeysCommand declares the
 * subcommands, and once the line is parsed runKeysSet or runKeysStatus does the work and returns
 * the exit status. All three go by keySlots(), so a new slot is accepted and listed without
 * changes here. Prompts and notices go to stderr, which leaves stdout to the status lines.
 */
#include "app/keys_command.h"

#include <CLI/CLI.hpp>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <vector>

#include "app/cli_errors.h"
#include "bridge/stored_keys.h"
#include "core/text.h"
#include "host/secret_fallback_file.h"
#include "host/secret_store.h"

namespace zindra {

namespace {

// One line from stdin; on a terminal the typing is not echoed.
std::string readHiddenLine() {
  bool terminal = isatty(STDIN_FILENO) != 0;
  termios saved{};
  if (terminal && tcgetattr(STDIN_FILENO, &saved) == 0) {
    termios quiet = saved;
    // Only the echo goes; the terminal still gathers a whole line, so backspace works.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::string line;
  std::getline(std::cin, line);
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The user's Enter was not echoed, so the line is ended here.
    std::cerr << "\n";
  }
  return line;
}

}  // namespace

// The parser writes the name into `options` later, so `options` must outlive the parse. The pair
// holds "set" first, then "status".
std::pair<CLI::App*, CLI::App*> addKeysCommand(CLI::App& app, KeysCommandOptions& options) {
  CLI::App* keys = app.add_subcommand("keys", "Store the keys of OpenRouter, TikHub or a custom MCP server");
  keys->require_subcommand(1);
  std::vector<std::string> names;
  for (const auto& slot : keySlots()) names.push_back(slot.name);
  CLI::App* set = keys->add_subcommand("set", "Read a key from stdin and store it (empty deletes it)");
  set->add_option("name", options.name, "openrouter, tikhub or custom-auth")->required()->check(oneOf(names, "Key 的名字"));
  CLI::App* status = keys->add_subcommand("status", "Show which keys are stored (never their values)");
  return {set, status};
}

int runKeysSet(const KeysCommandOptions& options) {
  const KeySlot* slot = nullptr;
  for (const auto& candidate : keySlots()) {
    if (options.name == candidate.name) slot = &candidate;
  }
  // The parser already limits the name to the slots; this covers options filled in some other way.
  if (!slot) return 2;
  if (isatty(STDIN_FILENO)) std::cerr << "粘贴 " << slot->name << " 的值（不会显示），回车结束：";
  // The forms of the app store keys trimmed; so does the terminal.
  std::string value = trimWhite(readHiddenLine());
  try {
    if (std::optional<std::string> notice = setSecret(slot->secret, value)) std::cerr << *notice << "\n";
  } catch (const std::exception& e) {
    std::cerr << "zindra keys: " << e.what() << "\n";
    return 1;
  }
  std::cerr << (value.empty() ? "已删除 " : "已保存 ") << slot->name << "。\n";
  return 0;
}

int runKeysStatus() {
  // Damage is only warned about: the listing still follows and the status stays 0.
  if (readSecretFallback().damaged) {
    std::cerr << secretFallbackPath().string() << " 读不懂，里面的 Key 没有读到；下次保存 Key 时会把它原样挪开。\n";
  }
  for (const auto& slot : keySlots()) {
    bool stored = getSecret(slot.secret).has_value();
    const char* overriding = std::getenv(slot.envName);
    std::cout << slot.name << ": " << (stored ? "已保存" : "未保存");
    // A variable that is set but empty does not count as overriding.
    if (overriding && *overriding) std::cout << "（本次由 " << slot.envName << " 覆盖）";
    std::cout << "\n";
  }
  return 0;
}

}  // namespace zindra
