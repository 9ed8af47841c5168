#pragma once
// The head of an HTTP answer, fed line by line as the transfer reports it.
// Only the last answer counts: interim 1xx answers and followed redirects are
// replaced by the answer that comes after them, and trailers are ignored.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/http.h"

namespace zindra {

class ResponseHead {
 public:
  // One header line as received, line end included or not: a status line,
  // a "name: value" line or the empty line that ends the head.
  void addLine(std::string_view line);

  // True once the head of an answer that will not be replaced (no 1xx, no
  // redirect with a Location to follow) has ended.
  bool complete() const { return complete_; }
  int status() const { return status_; }

  // Names in lower case, grouped by name in first-seen order, one pair per
  // occurrence; a value with anything but tab, space and "!".."~" is empty.
  HeaderList headers() const;
  // The first value of a header (lower-case name), or empty.
  std::string first(std::string_view name) const;

 private:
  int status_ = 0;
  bool inHead_ = false;
  bool complete_ = false;
  bool hasLocation_ = false;
  std::vector<std::pair<std::string, std::vector<std::string>>> groups_;
};

}  // namespace zindra
