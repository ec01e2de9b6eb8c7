#!/usr/bin/env node
// How long Veskaro takes from launch to its list painted, against a minimal GTK + WebKitGTK
// window showing a static page, run in turns and seen from outside: bench_paint_watch grabs the X
// screen every few milliseconds and reports when it first looked as it did once settled.
//
//   node bench/start.mjs [--runs N] [--accelerated] [--program PATH]
//
// Needs bench_paint_watch and bench_minimal_window (build/bench, or BENCH_BUILD), the program
// (build/bench/app/veskaro unless --program) and the seed tool (VESKARO_E2E_SEED, else
// build/test/e2e/veskaro_e2e_seed), dbus-daemon and Xvfb (started when DISPLAY is unset).
// The library holds 5,000 games, half of them installed so the first list ("Up next") is full.
// Both run with WebKit's hardware-acceleration policy "never", as Veskaro sets it; --accelerated
// forces GPU compositing on in both (WEBKIT_FORCE_COMPOSITING_MODE), for comparing the policies.
// The goal: Veskaro's median at most 1.3 times the minimal window's.
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "..");
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const runs = Number(option("--runs", 7));
const accelerated = args.includes("--accelerated");
const build = path.resolve(process.env.BENCH_BUILD ?? path.join(root, "build", "bench"));
const program = path.resolve(option("--program", path.join(build, "app", "veskaro")));
const seedTool = process.env.VESKARO_E2E_SEED ?? path.join(root, "build", "test", "e2e", "veskaro_e2e_seed");
const watch = path.join(build, "bench", "bench_paint_watch");
const minimal = path.join(build, "bench", "bench_minimal_window");
const GAMES = 5000;
const GOAL = 1.3;
// Long enough for a slow start on a busy machine; the last second is taken as the settled screen.
const WATCH_SECONDS = "10";

let xvfb;
if (!process.env.DISPLAY) {
  process.env.DISPLAY = ":" + (300 + Math.floor(Math.random() * 600));
  xvfb = spawn("Xvfb", [process.env.DISPLAY, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], { stdio: "ignore" });
  await sleep(1000);
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), "veskaro-start-"));
const bus = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], { stdio: ["ignore", "pipe", "inherit"] });
let busAddress = "";
bus.stdout.on("data", (chunk) => (busAddress += chunk));
while (!busAddress.includes("\n")) await sleep(20);

const library = path.join(work, "seeded.sqlite3");
const seeded = spawnSync(seedTool, [library, String(GAMES), "half-installed"], { encoding: "utf8" });
if (seeded.status !== 0) throw new Error(`seeding failed: ${seeded.stderr}`);

// One run: fresh data and runtime folders (a start of its own, not a second instance), a cache
// kept across runs as a user's is.
function environment(run) {
  const home = path.join(work, `run-${run}`);
  const folders = ["data", "data-home", "config-home", "runtime"].map((name) => path.join(home, name));
  for (const folder of folders) fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
  fs.copyFileSync(library, path.join(folders[0], "library.sqlite3"));
  const env = {
    ...process.env,
    VESKARO_DATA_DIR: folders[0],
    XDG_DATA_HOME: folders[1],
    XDG_CONFIG_HOME: folders[2],
    XDG_RUNTIME_DIR: folders[3],
    XDG_CACHE_HOME: path.join(work, "cache"),
    // Nothing may reach the internet: the forum is a closed port on this machine.
    VESKARO_FORUM_URL: "http://127.0.0.1:9",
    DBUS_SESSION_BUS_ADDRESS: busAddress.trim(),
    NO_AT_BRIDGE: "1",
    // The screen watched is the X display's: GTK must not pick another back end.
    GDK_BACKEND: "x11",
  };
  if (accelerated) env.WEBKIT_FORCE_COMPOSITING_MODE = "1";
  return env;
}

function painted(command, commandArgs, env) {
  const result = spawnSync(watch, [WATCH_SECONDS, command, ...commandArgs], { env, encoding: "utf8" });
  if (result.status !== 0) throw new Error(`${watch} failed: ${result.stderr}`);
  const { painted_ms: ms } = JSON.parse(result.stdout.trim().split("\n").pop());
  if (ms < 0) throw new Error(`${command} never painted`);
  return ms;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const veskaro = [];
const reference = [];
try {
  // A first run of each warms the system's caches (fonts, shaders, the binaries) and is dropped.
  for (let run = -1; run < runs; run++) {
    const v = painted(program, [], environment(`v${run}`));
    const m = painted(minimal, accelerated ? [] : ["--no-acceleration"], environment(`m${run}`));
    if (run >= 0) {
      veskaro.push(v);
      reference.push(m);
    }
  }
} finally {
  bus.kill("SIGKILL");
  xvfb?.kill();
  fs.rmSync(work, { recursive: true, force: true });
}

const fmt = (xs) => `median ${median(xs).toFixed(0)} ms (runs: ${xs.map((x) => x.toFixed(0)).join(", ")})`;
const ratio = median(veskaro) / median(reference);
console.log(`launch → list painted, ${GAMES} games, ${runs} runs in turns, ${accelerated ? "GPU compositing forced on" : "acceleration policy never"}`);
console.log(`veskaro:        ${fmt(veskaro)}`);
console.log(`minimal window: ${fmt(reference)}`);
console.log(`ratio ${ratio.toFixed(2)} (goal <= ${GOAL}: ${ratio <= GOAL ? "met" : "NOT met"})`);
