// Builds the UI into dist/: one script, one stylesheet and an index.html
// without any inline script or style, because the page is served under a
// strict Content-Security-Policy (script-src 'self'; style-src 'self' + the
// web-font stylesheet origin, whose stylesheet the script adds after the first
// frame).
import * as esbuild from "esbuild";
import { mkdir, rm, writeFile, stat } from "node:fs/promises";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { webFontStylesheetUrl } from "./web-fonts.mjs";

const root = dirname(fileURLToPath(import.meta.url));
const dist = join(root, "dist");
const assets = join(dist, "assets");

const shared = {
  bundle: true,
  minify: true,
  sourcemap: false,
  legalComments: "none",
  target: "es2020",
  logLevel: "warning",
};

function indexHtml() {
  return [
    "<!doctype html>",
    '<html lang="zh-Hans">',
    "<head>",
    '<meta charset="utf-8">',
    '<meta name="viewport" content="width=device-width, initial-scale=1">',
    '<meta name="referrer" content="no-referrer">',
    "<title>Zindra</title>",
    '<link rel="stylesheet" href="/assets/app.css">',
    '<script type="module" src="/assets/app.js"></script>',
    "</head>",
    "<body>",
    '<div id="root"></div>',
    "</body>",
    "</html>",
    "",
  ].join("\n");
}

await rm(dist, { recursive: true, force: true });
await mkdir(assets, { recursive: true });

await esbuild.build({
  ...shared,
  entryPoints: [join(root, "src/main.tsx")],
  outfile: join(assets, "app.js"),
  format: "esm",
  platform: "browser",
  jsx: "automatic",
  jsxImportSource: "preact",
  define: {
    "process.env.NODE_ENV": '"production"',
    __WEB_FONT_STYLESHEET__: JSON.stringify(webFontStylesheetUrl),
  },
});

await esbuild.build({
  ...shared,
  entryPoints: [join(root, "src/styles/index.css")],
  outfile: join(assets, "app.css"),
  loader: { ".css": "css" },
});

await writeFile(join(dist, "index.html"), indexHtml(), "utf8");

for (const file of ["index.html", "assets/app.js", "assets/app.css"]) {
  const { size } = await stat(join(dist, file));
  console.log(`${file.padEnd(16)} ${(size / 1024).toFixed(1).padStart(7)} KiB`);
}
