// A bench entry (a .tsx beside this file) bundled with the UI's own esbuild
// into one script the page can run, the way the interface's views are built.
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

export const root = join(dirname(fileURLToPath(import.meta.url)), "..");

export async function pageBundle(entry) {
  const esbuild = createRequire(join(root, "ui", "package.json"))("esbuild");
  const bundle = await esbuild.build({
    entryPoints: [join(root, "bench", entry)],
    bundle: true,
    write: false,
    format: "iife",
    target: "es2020",
    jsx: "automatic",
    jsxImportSource: "preact",
    nodePaths: [join(root, "ui", "node_modules")],
    logLevel: "warning",
  });
  return bundle.outputFiles[0].text;
}
