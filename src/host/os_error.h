#pragma once
#include <string>

namespace zindra {

// The operating system's description of an error number, the way the user
// sees it in host errors: "Permission denied (os error 13)".
std::string osErrorText(int code);

}  // namespace zindra
