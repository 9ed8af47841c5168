#include "app/content_policy.h"

#include <gtest/gtest.h>

#include "app/ui_assets.h"

namespace zindra {
namespace {

// The window hands the index page over without headers, so its policy must
// come first in its head, before any stylesheet or script it governs.
TEST(ContentPolicy, TheIndexPageCarriesThePolicyAheadOfItsAssets) {
  const std::string page = withPolicyMeta(uiAssetBytes(resolveUiAsset("/index.html")));
  const std::size_t head = page.find("<head>");
  const std::size_t meta = page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                                     std::string(pageContentPolicy) + "\">");
  ASSERT_NE(head, std::string::npos);
  ASSERT_NE(meta, std::string::npos);
  EXPECT_EQ(meta, head + 6);
  EXPECT_LT(meta, page.find("<link"));
  EXPECT_LT(meta, page.find("<script"));
  EXPECT_EQ(page.find("frame-ancestors"), std::string::npos);  // ignored, with a warning, inside a page
  EXPECT_EQ(contentSecurityPolicy, std::string(pageContentPolicy) + "; frame-ancestors 'none'");
}

}  // namespace
}  // namespace zindra
