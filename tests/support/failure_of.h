#pragma once
// What a call failed with, as one comparable value: a ZindraError's code,
// message and detail, or "(general)" and the text of any other error.
#include <functional>
#include <ostream>
#include <string>

#include "core/errors.h"

namespace zindra::testing {

struct Failure {
  std::string code;  // "(general)" for an error that is not a ZindraError
  std::string message;
  std::string detail;  // "(none)" when there is none

  bool operator==(const Failure&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Failure& f) {
  return out << "{" << f.code << " | " << f.message << " | " << f.detail << "}";
}

inline Failure failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ZindraError& e) {
    return {e.code(), e.message(), e.causeDetail().value_or("(none)")};
  } catch (const std::exception& e) {
    return {"(general)", e.what(), "(none)"};
  }
  return {"(no error)", "", ""};
}

}  // namespace zindra::testing
