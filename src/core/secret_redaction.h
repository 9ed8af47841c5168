#pragma once
// Error details come from servers and tools, and some of them echo back the
// credentials they were sent ("Invalid credentials: Bearer sk-…"). Before such
// a text is shown, logged or stored, the secrets it may carry are masked.
#include <string>
#include <string_view>
#include <vector>

namespace zindra {

inline constexpr char redactedMark[] = "***";

// `text` with every occurrence of a value in `secrets` and every token that
// follows "Bearer " (any case) replaced by redactedMark. Values shorter than
// eight bytes are not secrets worth masking and would mangle ordinary words.
std::string redactSecrets(std::string_view text, const std::vector<std::string>& secrets);

}  // namespace zindra
