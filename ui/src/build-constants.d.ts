// Values the build fills in (build.mjs, esbuild's define).

// The web-font service's stylesheet address (web-fonts.mjs).
declare const __WEB_FONT_STYLESHEET__: string;
