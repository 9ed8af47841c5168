#pragma once
// What a bridge command answers, whichever transport carries it: a JSON
// result, or an error text with a machine code.
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <variant>

#include "core/json.h"

namespace zindra {

// A command's outcome: its result, or the error text the caller shows with
// the machine code a form can act on: a ZindraError's code, "aborted",
// "bad_arguments", "unknown_command", or empty when the failure has none.
struct CommandError {
  std::string text;
  std::string code = {};
};
using CommandOutcome = std::variant<Json, CommandError>;
using ReplyFn = std::function<void(CommandOutcome)>;

// A failure that is already worded for the reply.
class CommandFailure : public std::runtime_error {
 public:
  CommandFailure(const std::string& text, std::string code) : std::runtime_error(text), code_(std::move(code)) {}
  const std::string& code() const { return code_; }

 private:
  std::string code_;
};

// The reply to a failed command: a CommandFailure as it is worded, any other
// error's own text with errorCodeOf's code.
CommandError commandErrorOf(std::exception_ptr error);

// {ok:true, value} or {ok:false, error, code}, the envelope every transport
// answers with; `code` is left out when there is none.
Json replyEnvelope(const CommandOutcome& outcome);

}  // namespace zindra
