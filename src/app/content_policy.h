#pragma once
// What the UI's page may load and talk to, sent with the page by every
// transport that serves it: its own files, the web-font stylesheet and fonts,
// inline images; no inline script, no framing, no form posts.
#include <string>
#include <string_view>

namespace zindra {

inline constexpr std::string_view pageContentPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' https://fonts.googleapis.com; "
    "font-src 'self' https://fonts.gstatic.com; connect-src 'self'; img-src 'self' data:; "
    "base-uri 'none'; form-action 'none'";

// The header form adds the one rule a policy inside the page cannot carry.
inline const std::string contentSecurityPolicy = std::string(pageContentPolicy) + "; frame-ancestors 'none'";

// `html` with the page policy as a <meta> element opening its head, ahead of
// anything the policy governs; for a page handed to a view without headers.
std::string withPolicyMeta(std::string_view html);

}  // namespace zindra
