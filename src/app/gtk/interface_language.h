#pragma once
// GTK's and WebKit's own texts (the save dialog's buttons and places, the
// web view's context menu) come from their message catalogues in the
// session's language. The interface is Chinese whatever that language is, so
// they follow it instead.

namespace zindra {

inline constexpr const char* interfaceLanguage = "zh_CN:zh";

// Before GTK starts (which must then be told not to set the locale itself):
// takes the session's locale, and asks the catalogues for Chinese. The C
// locale ignores that request, so messages then use C.UTF-8, which honours
// it and is always there.
void useInterfaceLanguage();

}  // namespace zindra
