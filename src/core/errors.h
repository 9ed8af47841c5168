#pragma once
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/cancel.h"

namespace zindra {

// The application's error: a machine code, a Chinese message for the user and
// an optional technical cause.
class ZindraError : public std::runtime_error {
 public:
  ZindraError(std::string code, std::string message, std::optional<std::string> causeDetail = std::nullopt);
  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }
  const std::optional<std::string>& causeDetail() const { return causeDetail_; }

 private:
  std::string code_;
  std::string message_;
  std::optional<std::string> causeDetail_;
};

// The abort condition: never a ZindraError. Its name is "AbortError" and its
// message "Aborted".
class AbortError : public std::runtime_error {
 public:
  AbortError() : std::runtime_error("Aborted") {}
};

// Raises AbortError when a signal is given and has fired.
void checkAborted(Signal signal);

// True for an AbortError only. A stop is known by its type, never by its
// words: a server's "upstream request aborted" is that server's failure.
bool isAbort(const std::exception& error);
bool isAbort(std::exception_ptr error);

// The one line the user sees for any failure. Addresses in it never show
// their credentials, nor is anything after "Bearer " shown.
std::string userMessage(std::exception_ptr error);

// A failure's own text made fit to show: valid UTF-8, credentials in
// addresses and bearer tokens masked, and the JSON reader's internal wording ("[json.exception
// …]") replaced by a plain statement that the data was not valid JSON.
std::string failureText(const std::exception& error);

// The machine code that travels with a failure: a ZindraError's code,
// "aborted" for the abort condition, empty for anything else.
std::string errorCodeOf(std::exception_ptr error);

}  // namespace zindra
