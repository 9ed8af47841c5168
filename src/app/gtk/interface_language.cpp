/*
 * Sets the process locale first, then the catalogue language.
 */
#include "app/gtk/interface_language.h"

#include <glib.h>

#include <clocale>
#include <cstring>

namespace zindra {

void useInterfaceLanguage() {
  std::setlocale(LC_ALL, "");
  const char* messages = std::setlocale(LC_MESSAGES, nullptr);
  if (!messages || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0) {
    std::setlocale(LC_MESSAGES, "C.UTF-8");
  }
  // TRUE overwrites a LANGUAGE inherited from the session.
  g_setenv("LANGUAGE", interfaceLanguage, TRUE);
}

}  // namespace zindra
