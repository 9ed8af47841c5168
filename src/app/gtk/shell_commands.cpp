/*
 * Builds the table of commands that need the desktop shell: saving Markdown, opening an address
 * and noting that the interface is ready. The last two reply before their handler returns, while
 * saving replies from the dialog's callback.
 */
#include "app/gtk/shell_commands.h"

#include <exception>

#include "app/gtk/save_dialog.h"
#include "app/gtk/system_browser.h"
#include "bridge/command_declarations.h"
#include "host/file_store.h"

namespace zindra {

namespace {

// Runs `body` once the dispatcher's own catch is behind it (a dialog's
// answer), answering its failure as an error.
template <typename Body>
void answerFailures(const ReplyFn& reply, Body body) {
  try {
    body();
  } catch (...) {
    reply(commandErrorOf(std::current_exception()));
  }
}

void saveMarkdown(GtkWindow* window, const SaveMarkdownArgs& args, ReplyFn reply) {
  // The contents are copied into the callback because args is only a reference and the dialog
  // outlives this call.
  askSavePath(window, args.name, [reply, contents = args.contents](std::optional<std::string> path) {
    if (!path) {
      reply(Json(nullptr));
      return;
    }
    // The path is sent only after writeFile returns; if it throws, the page gets an error instead.
    answerFailures(reply, [&] {
      writeFile(*path, contents);
      reply(Json(*path));
    });
  });
}

}  // namespace

CommandTable shellCommands(GtkWindow* window, std::function<void()> uiReady) {
  CommandTable table;
  table.emplace(commands::saveMarkdown.name,
                answeringCommandOf(commands::saveMarkdown, [window](const SaveMarkdownArgs& args, ReplyFn reply) {
                  saveMarkdown(window, args, std::move(reply));
                }));
  table.emplace(commands::openExternal.name,
                answeringCommandOf(commands::openExternal, [](const OpenExternalArgs& args, ReplyFn reply) {
                  // Needs no answerFailures: this runs directly under the dispatcher's catch, and
                  // a throw here comes before any reply.
                  openInSystemBrowser(args.url);
                  reply(Json(nullptr));
                }));
  table.emplace(commands::uiReady.name, answeringCommandOf(commands::uiReady, [uiReady = std::move(uiReady)](
                                                                                  const NoArguments&, ReplyFn reply) {
                  reply(Json(nullptr));
                  uiReady();
                }));
  return table;
}

}  // namespace zindra
