// The web-font service, fixed at build time. Fraunces, Noto Sans SC and
// Noto Serif SC come from here with swap display, so text shows at once in
// the fallback fonts and switches when the files arrive (or never, offline).
// The native side's Content-Security-Policy must allow exactly these two
// origins: the stylesheet's under style-src, the font files' under font-src.

export const webFontStylesheetOrigin = "https://fonts.googleapis.com";
export const webFontFileOrigin = "https://fonts.gstatic.com";

export const webFontStylesheetUrl =
  `${webFontStylesheetOrigin}/css2` +
  "?family=Fraunces:opsz,wght@9..144,600" +
  "&family=Noto+Sans+SC:wght@400;500;700" +
  "&family=Noto+Serif+SC:wght@600" +
  "&display=swap";
