// Throw-away homes for the history benchmarks: empty, or holding the runs of
// an archive written by bench/archive_gen.mjs, imported as a first start
// imports archive.json (with `zindra cmd list_runs`). Also the machine's load
// for the figures' notes. ZINDRA_BIN names the binary.
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";

const binary = process.env.ZINDRA_BIN;
if (!binary) throw new Error("ZINDRA_BIN must name the zindra binary");

export const dataFolder = (home) => join(home, ".local", "share", "Zindra");

export function emptyHome() {
  return mkdtempSync(join(tmpdir(), "zindra-bench-"));
}

export function removeHome(home) {
  rmSync(home, { recursive: true, force: true });
}

// Runs `zindra cmd NAME ARGS` in `home` as the tests do (no session bus, no
// XDG_DATA_HOME); answers the parsed result.
export function zindraCmd(home, name, args = {}) {
  const env = { ...process.env, HOME: home, DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent-zindra-bus" };
  delete env.XDG_DATA_HOME;
  const out = execFileSync(binary, ["cmd", name, JSON.stringify(args)], { env, maxBuffer: 1 << 30 });
  return JSON.parse(out.toString());
}

// A new home whose data folder holds `archive` as archive.json, imported by
// one `zindra cmd list_runs`: answers the home, the import's wall time and
// the run count. Each run is then opened once, so that every run has its
// view kept beside it, as every run this version records or opens has.
export function importedHome(archive) {
  const home = emptyHome();
  mkdirSync(dataFolder(home), { recursive: true });
  copyFileSync(archive, join(dataFolder(home), "archive.json"));
  const start = performance.now();
  const listed = zindraCmd(home, "list_runs");
  const importMs = performance.now() - start;
  keepViews(home);
  return { home, importMs, runs: listed.runs.length };
}

export function keepViews(home) {
  for (const row of zindraCmd(home, "list_runs").runs) zindraCmd(home, "open_run", { id: row.id });
}

// The history's bytes on disk (history.db and its log, if any) beside the
// archive it came from.
export function historySizes(home) {
  const file = (name) => join(dataFolder(home), name);
  const size = (name) => (existsSync(file(name)) ? statSync(file(name)).size : 0);
  return { archive: size("archive.json"), database: size("history.db") + size("history.db-wal") };
}

// Ends a `zindra serve` the benchmark started and waits until it is gone.
export async function stopServer(server) {
  if (server.exitCode !== null || server.signalCode !== null) return;
  const exited = new Promise((resolve) => server.once("exit", resolve));
  server.kill("SIGTERM");
  await exited;
}

export const load = () => loadavg().map((value) => value.toFixed(1)).join(" ");

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

export const mib = (bytes) => `${(bytes / 1048576).toFixed(1)} MiB`;

// `node bench/history_home.mjs keep-views HOME`, for the shell benches.
if (process.argv[1]?.endsWith("history_home.mjs") && process.argv[2] === "keep-views") keepViews(process.argv[3]);
