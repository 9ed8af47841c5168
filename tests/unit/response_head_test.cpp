/*
 * Feeds header lines to a ResponseHead as they would arrive and checks which answer it keeps when
 * one transfer brings several.
 */
#include "host/response_head.h"

#include <gtest/gtest.h>

namespace zindra {
namespace {

// Adds the line ending, so an empty string becomes the blank line that closes a head.
void feed(ResponseHead& head, std::initializer_list<const char*> lines) {
  for (const char* line : lines) head.addLine(std::string(line) + "\r\n");
}

TEST(ResponseHead, KeepsOnlyTheAnswerAfterInterimAnswersAndRedirects) {
  ResponseHead head;
  feed(head, {"HTTP/1.1 100 Continue", ""});
  EXPECT_FALSE(head.complete());
  feed(head, {"HTTP/1.1 302 Found", "Location: /next", "X-Old: 1", ""});
  EXPECT_FALSE(head.complete());  // curl goes on to the next address
  feed(head, {"HTTP/2 200 ", "content-type: text/plain", "X-New:  spaced  ", "Set-Cookie: a", ""});
  EXPECT_TRUE(head.complete());
  head.addLine("X-Trailer: late\r\n");  // after the body: a trailer

  EXPECT_EQ(head.status(), 200);
  // Names come out in lower case, values trimmed, in order of arrival.
  HeaderList expected = {{"content-type", "text/plain"}, {"x-new", "spaced"}, {"set-cookie", "a"}};
  EXPECT_EQ(head.headers(), expected);
  EXPECT_EQ(head.first("content-type"), "text/plain");
}

TEST(ResponseHead, ARedirectWithoutLocationIsTheFinalAnswer) {
  ResponseHead head;
  feed(head, {"HTTP/1.1 304 Not Modified", "ETag: \"x\"", "X-Bin: \x7F", "X-Tab: a\tb", ""});
  EXPECT_TRUE(head.complete());
  // The DEL byte is removed, leaving an empty value under its name, while a tab inside a value
  // stays.
  HeaderList expected = {{"etag", "\"x\""}, {"x-bin", ""}, {"x-tab", "a\tb"}};
  EXPECT_EQ(head.headers(), expected);
}

}  // namespace
}  // namespace zindra
