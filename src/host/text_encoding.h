#pragma once
// Decoding of answer bodies the way browsers decode them: charset labels are
// resolved by the WHATWG Encoding Standard's table and malformed input turns
// into U+FFFD, so the result is always valid UTF-8.
#include <optional>
#include <string>
#include <string_view>

namespace zindra {

// The encoding's canonical name ("UTF-8", "windows-1252", "Shift_JIS", …) for
// a label such as " Latin1 " or "gb2312"; none when the label is unknown.
std::optional<std::string_view> encodingForLabel(std::string_view label);

// Decodes `bytes` with the named encoding (a name from encodingForLabel). A
// byte order mark overrides the encoding and is dropped. An encoding the
// platform cannot convert falls back to UTF-8.
std::string decodeToUtf8(std::string_view bytes, std::string_view encoding);

// The charset parameter of a Content-Type value, unquoted; none when absent.
std::optional<std::string> charsetParameter(std::string_view contentType);

// Decodes an answer body by its Content-Type value; a missing or unknown
// charset means UTF-8.
std::string decodeBody(std::string_view bytes, std::string_view contentType);
// The same for a body the caller gives up: valid UTF-8 is handed back as it
// is, so a large answer is never held twice; otherwise the bytes are freed
// as soon as they are decoded.
std::string decodeBody(std::string&& bytes, std::string_view contentType);

}  // namespace zindra
