/*
 * Checks how a request address is normalised before use, and that an address which is not absolute
 * HTTP is refused with an HttpError.
 */
#include "host/request_url.h"

#include <gtest/gtest.h>

#include "core/http.h"

namespace zindra {
namespace {

TEST(RequestUrl, AddressesAreCleanedAndEscapedAsABrowserWould) {
  // An escape already present, as in p%20q, is not escaped a second time. The three UTF-8 bytes of
  // one Chinese character become three escapes, and a tab inside the host is dropped.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"https://openrouter.ai/api/v1/models", "https://openrouter.ai/api/v1/models"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
      {"  http://h.example/a b?q=\xE4\xB8\xAD x\n", "http://h.example/a%20b?q=%E4%B8%AD%20x"},
      {"http://h.example/p%20q?x=\"<y>\"", "http://h.example/p%20q?x=%22%3Cy%3E%22"},
      {"http://h.exa\tmple/ok", "http://h.example/ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(normaliseRequestUrl(c.in), c.out) << c.in;
}

TEST(RequestUrl, OnlyAbsoluteHttpAddressesPass) {
  const std::string refused = "请求的地址或请求头不合法（builder error）";
  // The ftp address is repeated in its message, while the mailto one gets the same plain text as
  // input that is no address.
  struct Case {
    const char* in;
    std::string error;
  } cases[] = {
      {"not an address", refused},
      {"/relative/path", refused},
      {"", refused},
      {"http://", refused},
      {"ftp://127.0.0.1/file", "请求的地址或请求头不合法（builder error for url (ftp://127.0.0.1/file)）"},
      {"mailto:someone@example.com", refused},
  };
  for (const auto& c : cases) {
    try {
      normaliseRequestUrl(c.in);
      ADD_FAILURE() << c.in << " passed";
    } catch (const HttpError& error) {
      EXPECT_EQ(error.what(), c.error) << c.in;
    }
  }
}

}  // namespace
}  // namespace zindra
