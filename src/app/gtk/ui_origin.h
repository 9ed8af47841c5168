#pragma once
// The private origin the interface is served from, and what may leave it.
#include <optional>
#include <string>
#include <string_view>

namespace zindra {

inline constexpr const char* uiScheme = "zindra";
// A host part gives the page an ordinary origin, so that "/assets/app.js"
// resolves to zindra://app/assets/app.js and local storage has an origin to
// belong to.
inline constexpr const char* uiStartUri = "zindra://app/index.html";

// True for zindra://app/... only.
bool isUiOrigin(std::string_view uri);

// The file path a private-origin URI asks for, without query and fragment and
// with percent escapes decoded ("/" for the bare origin); none for any other
// URI or one that does not parse.
std::optional<std::string> uiPathOf(std::string_view uri);

// An absolute http or https URL with a host and without white space or
// control characters: the only kind handed to the system browser.
bool isWebUrl(std::string_view url);

}  // namespace zindra
