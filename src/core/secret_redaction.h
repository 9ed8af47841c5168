#pragma once
// Error details come from servers and tools, and some of them echo back the
// credentials they were sent ("Invalid credentials: Bearer sk-…"). Before such
// a text is shown, logged or stored, the secrets it may carry are masked.
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace zindra {

inline constexpr char redactedMark[] = "***";

// `text` with every occurrence of a value in `secrets` and every token that
// follows "Bearer " (any case) replaced by redactedMark. Values shorter than
// eight bytes are not secrets worth masking and would mangle ordinary words.
std::string redactSecrets(std::string_view text, const std::vector<std::string>& secrets);

// The first `units` UTF-16 code units of `text` with `secrets` masked, as an
// error detail quotes a server's answer: masked before the cut, so that the
// cut cannot leave the start of a key standing.
std::string redactedExcerpt(std::string_view text, std::size_t units, const std::vector<std::string>& secrets);

// Every text inside `value` (members and list elements, at any depth) passed
// through redactSecrets.
void redactJsonTexts(Json& value, const std::vector<std::string>& secrets);

// What of an Authorization value is secret: the whole value and, after a
// scheme word ("Bearer", "Token", …), the credential alone, which a server
// may echo without the word.
std::vector<std::string> authorizationSecrets(std::string_view authorization);

}  // namespace zindra
