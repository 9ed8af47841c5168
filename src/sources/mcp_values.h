#pragma once
// Lenient readers for the values inside MCP tool results. Servers name and
// type their fields as they please (counts as texts, ids as numbers), so
// every reader accepts any value and falls back instead of failing.
#include <initializer_list>
#include <string>

#include "core/json.h"

namespace zindra {

// The value itself when it is an object or a list, else an empty object.
const Json& asObject(const Json& value);
const Json& asObject(Json&&) = delete;  // would return a reference to a temporary

// A count: a number unchanged; a text holding a decimal number (white space
// around it allowed) as that number; anything else, and any non-finite,
// negative or implausible (above maxPlausibleCount) outcome, 0: missing.
double asCount(const Json& value);
// A time stamp read like a count but without the upper bound (servers give
// seconds or milliseconds); negative or non-finite is 0.
double asTimeStamp(const Json& value);

// A text unchanged; null (or missing) as ""; a number in decimal; true and
// false as "true" and "false"; an object or list as its compact JSON.
std::string asText(const Json& value);

// The value of the first key that `object` holds with a non-null value (an
// empty text, 0 or false counts as present); null when no key qualifies.
const Json& firstPresent(const Json& object, std::initializer_list<const char*> keys);
const Json& firstPresent(Json&&, std::initializer_list<const char*>) = delete;

// False for null, false, 0 and the empty text; true for anything else,
// including the text "0", objects and lists.
bool truth(const Json& value);

}  // namespace zindra
