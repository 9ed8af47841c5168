// The window's own GTK texts follow the interface's Chinese, whatever the
// session's language: the save dialog's buttons are looked up here the way
// GTK looks them up.
#include "app/gtk/interface_language.h"

#include <glib.h>
#include <libintl.h>
#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

namespace zindra {
namespace {

// Puts the process's locale and the variables back as they were, so the
// suites after this one read their messages unchanged.
class SavedLocale {
 public:
  SavedLocale() : locale_(std::setlocale(LC_ALL, nullptr)), lcAll_(variable("LC_ALL")), language_(variable("LANGUAGE")) {}
  ~SavedLocale() {
    restore("LC_ALL", lcAll_);
    restore("LANGUAGE", language_);
    std::setlocale(LC_ALL, locale_.c_str());
  }

 private:
  static std::optional<std::string> variable(const char* name) {
    const char* value = g_getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) g_setenv(name, value->c_str(), TRUE);
    else g_unsetenv(name);
  }
  std::string locale_;
  std::optional<std::string> lcAll_;
  std::optional<std::string> language_;
};

TEST(InterfaceLanguage, GtksOwnTextsAreChineseInAnySessionLanguage) {
  SavedLocale saved;
  bindtextdomain("gtk30", "/usr/share/locale");
  bind_textdomain_codeset("gtk30", "UTF-8");
  // The C locale, its UTF-8 form, and a language this machine may not have.
  for (const char* session : {"C", "POSIX", "C.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"}) {
    g_setenv("LC_ALL", session, TRUE);
    g_unsetenv("LANGUAGE");
    useInterfaceLanguage();
    EXPECT_STREQ(g_dgettext("gtk30", "_Cancel"), "取消(_C)") << session;
    EXPECT_STREQ(g_dgettext("gtk30", "_Save"), "保存(_S)") << session;
  }
}

}  // namespace
}  // namespace zindra
