#pragma once
// libcurl opens its connections without close-on-exec, so a program started
// meanwhile (a coding-agent tool) would hold them open.
#include <curl/curl.h>

namespace zindra {

// Makes `easy` open every connection close-on-exec from the start.
void openSocketsCloseOnExec(CURL* easy);

}  // namespace zindra
