#pragma once
// What a command is, said once: its wire name, how it runs, whether
// `abort_run` reaches it through a run id, its argument record and the type
// of its answer in the UI's terms. The command tables bind a handler to a
// declaration; the UI's command map is generated from the same declarations
// (tools/command_types.cpp).
#include <functional>
#include <type_traits>
#include <utility>

#include "bridge/argument_record.h"
#include "bridge/dispatcher.h"

namespace zindra {

enum class Stoppable { no, byRunId };

template <FieldRecord Args>
struct CommandDeclaration {
  using ArgumentRecord = Args;
  const char* name;
  CommandRun run;
  Stoppable stoppable;
  // The answer's TypeScript type, from the UI's model modules or a plain one
  // ("null", "string | null").
  const char* result;
};

// A quick or worker command: the arguments are decoded before `handler`
// runs, so it only ever sees a checked record.
template <FieldRecord Args>
Command commandOf(const CommandDeclaration<Args>& declaration,
                  std::type_identity_t<std::function<Json(const Args&)>> handler) {
  return Command{declaration.run, [name = declaration.name, handler = std::move(handler)](const Json& json) {
                   return handler(decodeArguments<Args>(Arguments(name, json)));
                 }};
}

// A caller command (the window's dialogs): answers `reply` itself; a faulty
// argument fails before it runs, answered by the dispatcher as any failure.
template <FieldRecord Args>
Command answeringCommandOf(const CommandDeclaration<Args>& declaration,
                           std::type_identity_t<std::function<void(const Args&, ReplyFn)>> answer) {
  return Command{
      CommandRun::caller, {}, [name = declaration.name, answer = std::move(answer)](const Json& json, ReplyFn reply) {
        answer(decodeArguments<Args>(Arguments(name, json)), std::move(reply));
      }};
}

template <FieldRecord Args>
void addCommand(CommandTable& table, const CommandDeclaration<Args>& declaration,
                std::type_identity_t<std::function<Json(const Args&)>> handler) {
  table.insert_or_assign(declaration.name, commandOf(declaration, std::move(handler)));
}

}  // namespace zindra
