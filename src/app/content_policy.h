#pragma once
// What the UI's page may load and talk to, sent with the page by every
// transport that serves it: its own files, the web-font stylesheet and fonts,
// inline images; no inline script, no framing, no form posts.
namespace zindra {

inline constexpr const char* contentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' https://fonts.googleapis.com; "
    "font-src 'self' https://fonts.gstatic.com; connect-src 'self'; img-src 'self' data:; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

}  // namespace zindra
