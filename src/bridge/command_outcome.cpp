/*
 * Words a caught exception as an error text with a code, and wraps either kind of outcome in the
 * JSON envelope sent back.
 */
#include "bridge/command_outcome.h"

#include "core/errors.h"

namespace zindra {

CommandError commandErrorOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const CommandFailure& e) {
    // Caught ahead of std::exception, its base, so that its own code is kept instead of
    // errorCodeOf's.
    return CommandError{e.what(), e.code()};
  } catch (const std::exception& e) {
    return CommandError{failureText(e), errorCodeOf(error)};
  } catch (...) {
    return CommandError{"出了未知错误。"};
  }
}

Json replyEnvelope(const CommandOutcome& outcome) {
  Json envelope = Json::object();
  if (const Json* value = std::get_if<Json>(&outcome)) {
    envelope["ok"] = true;
    envelope["value"] = *value;
    return envelope;
  }
  const CommandError& error = std::get<CommandError>(outcome);
  envelope["ok"] = false;
  envelope["error"] = error.text;
  if (!error.code.empty()) envelope["code"] = error.code;
  return envelope;
}

}  // namespace zindra
