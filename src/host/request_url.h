#pragma once
// The address of an outgoing request, checked and normalised before anything
// is sent.
#include <string>
#include <string_view>

namespace zindra {

// The absolute http or https address in the normalised form error texts
// show. As browsers do, surrounding spaces and controls are dropped, tabs and
// line ends removed, and spaces, controls and non-ASCII bytes after the host
// percent-encoded. Throws HttpError "builder error" when the text does not
// parse, "builder error for url ({address})" when it is no http(s) address
// with a host.
std::string normaliseRequestUrl(std::string_view url);

}  // namespace zindra
