#include "app/gtk/shell_commands.h"

#include <exception>

#include "app/gtk/save_dialog.h"
#include "app/gtk/system_browser.h"
#include "bridge/arguments.h"
#include "host/file_store.h"

namespace zindra {

namespace {

// Runs `body`, answering its failure (bad arguments included) as an error.
template <typename Body>
void answerFailures(const ReplyFn& reply, Body body) {
  try {
    body();
  } catch (...) {
    reply(commandErrorOf(std::current_exception()));
  }
}

void saveMarkdown(GtkWindow* window, const Json& json, ReplyFn reply) {
  answerFailures(reply, [&] {
    Arguments args("save_markdown", json);
    std::string name = args.text("name");
    std::string contents = args.text("contents");
    askSavePath(window, name, [reply, contents = std::move(contents)](std::optional<std::string> path) {
      if (!path) {
        reply(Json(nullptr));
        return;
      }
      answerFailures(reply, [&] {
        writeFile(*path, contents);
        reply(Json(*path));
      });
    });
  });
}

void openExternal(const Json& json, const ReplyFn& reply) {
  answerFailures(reply, [&] {
    Arguments args("open_external", json);
    openInSystemBrowser(args.text("url"));
    reply(Json(nullptr));
  });
}

Command onMainLoop(std::function<void(const Json& args, ReplyFn reply)> answer) {
  return Command{CommandRun::caller, {}, std::move(answer)};
}

}  // namespace

CommandTable shellCommands(GtkWindow* window, std::function<void()> uiReady) {
  CommandTable table;
  table["save_markdown"] =
      onMainLoop([window](const Json& args, ReplyFn reply) { saveMarkdown(window, args, std::move(reply)); });
  table["open_external"] = onMainLoop([](const Json& args, ReplyFn reply) { openExternal(args, reply); });
  table["ui_ready"] = onMainLoop([uiReady = std::move(uiReady)](const Json& json, ReplyFn reply) {
    answerFailures(reply, [&] {
      Arguments args("ui_ready", json);
      reply(Json(nullptr));
      uiReady();
    });
  });
  return table;
}

}  // namespace zindra
