/*
 * Turns a caught exception into a line for the user or a machine code. The exception_ptr functions
 * rethrow what they hold and sort it by type, since that is how the held type can be seen. Text
 * for the user is composed first and masked afterwards, so the masking covers the cause detail
 * too.
 */
#include "core/errors.h"

#include "core/http.h"
#include "core/json.h"
#include "core/regex.h"
#include "core/secret_redaction.h"
#include "core/text_patterns.h"
#include "core/text.h"

namespace zindra {

// The base is initialised before the members, so what() gets its copy before message is moved
// away.
ZindraError::ZindraError(std::string code, std::string message, std::optional<std::string> causeDetail)
    : std::runtime_error(message), code_(std::move(code)), message_(std::move(message)),
      causeDetail_(std::move(causeDetail)) {}

void checkAborted(Signal signal) {
  if (signal && signal->fired()) throw AbortError();
}

bool isAbort(const std::exception& error) { return dynamic_cast<const AbortError*>(&error) != nullptr; }

bool isAbort(std::exception_ptr error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return isAbort(e);
  } catch (...) {
    // Something thrown that is not a std::exception counts as a failure, not as a stop.
    return false;
  }
}

namespace {

std::string foldWhiteSpace(std::string_view text) {
  static const Regex runs(std::string(patterns::white) + "+");
  return runs.replaceAll(text, " ");
}

// ZindraError and AbortError both derive from std::runtime_error, so their handlers must stand
// before the general one.
std::string messageOf(std::exception_ptr error) {
  if (!error) return "出了未知错误。";
  try {
    std::rethrow_exception(error);
  } catch (const ZindraError& e) {
    const auto& detail = e.causeDetail();
    // The cause is left out when its first 40 UTF-16 units already stand in the message, which
    // would otherwise say the same thing twice.
    if (detail && !detail->empty() && !contains(e.message(), utf16Prefix(*detail, 40))) {
      return e.message() + "（" + utf16Prefix(foldWhiteSpace(*detail), 180) + "）";
    }
    return e.message();
  } catch (const AbortError&) {
    return "研究已中止。";
  } catch (const std::exception& e) {
    return std::string("出了点问题：") + failureText(e);
  } catch (...) {
    return "出了未知错误。";
  }
}

}  // namespace

// Servers echo what they were sent; whatever follows "Bearer" is a key.
static std::string shownSafely(std::string_view text) { return redactSecrets(maskUrlCredentials(text), {}); }

std::string userMessage(std::exception_ptr error) { return shownSafely(messageOf(error)); }

std::string failureText(const std::exception& error) {
  if (dynamic_cast<const Json::exception*>(&error)) return "返回的数据不是有效的 JSON。";
  // what() can hold arbitrary bytes, so the text is made valid UTF-8 before the masking reads it.
  return shownSafely(sanitizeUtf8(error.what()));
}

std::string errorCodeOf(std::exception_ptr error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const ZindraError& e) {
    return e.code();
  } catch (...) {
    return isAbort(error) ? "aborted" : "";
  }
}

}  // namespace zindra
