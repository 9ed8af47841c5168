#include "app/opener_page.h"

#include <unistd.h>

#include "host/atomic_file.h"
#include "host/data_paths.h"

namespace zindra {

namespace {

// A refresh and a link: the server's pages allow no inline script, and this
// one needs none. The address is digits and hexadecimal only, so it goes in
// as it is.
std::string pageLeadingTo(const std::string& address) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
         "<meta name=\"referrer\" content=\"no-referrer\">"
         "<meta http-equiv=\"refresh\" content=\"0; url=" +
         address + "\"><title>Zindra</title></head>\n<body><p><a href=\"" + address +
         "\">打开 Zindra</a></p></body></html>\n";
}

}  // namespace

OpenerPage::OpenerPage(const std::string& address, int port)
    : path_(std::filesystem::absolute(dataRoot() / ("serve-" + std::to_string(port) + ".html"))) {
  writeFileAtomically(path_, pageLeadingTo(address), FileAccess::ownerOnly);
}

OpenerPage::~OpenerPage() { ::unlink(path_.c_str()); }

}  // namespace zindra
