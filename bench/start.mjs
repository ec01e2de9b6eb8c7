#!/usr/bin/env node
// How long Veskaro takes from launch to its list painted, against a minimal GTK + WebKitGTK
// window showing a static page, run in turns and seen from outside: bench_paint_watch grabs the X
// screen every few milliseconds. A first, untimed run of each is watched until its screen has
// long settled, which gives what the finished screen looks like (the list, for Veskaro); each
// timed run then stops at the first frame that shows exactly that, however long it takes.
//
//   node bench/start.mjs [--runs N] [--games N] [--accelerated] [--program PATH] [--learn SECONDS]
//
// Needs bench_paint_watch and bench_minimal_window (build/bench, or BENCH_BUILD), the program
// (build/bench/app/veskaro unless --program) and the seed tool (VESKARO_E2E_SEED, else
// build/test/e2e/veskaro_e2e_seed), dbus-daemon and Xvfb (started when DISPLAY is unset).
// The library holds 5,000 games (or --games), half of them installed so the first list ("Up next")
// is full.
// Both run with WebKit's hardware-acceleration policy "never", as Veskaro sets it; --accelerated
// forces GPU compositing on in both (WEBKIT_FORCE_COMPOSITING_MODE), for comparing the policies.
// The goal: the median of the pairs' ratios at most 1.3 (1.6 above 5,000 games).
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { flag, option, root, startDisplay } from "./cli.mjs";

const runs = Number(option("--runs", 7));
const accelerated = flag("--accelerated");
const build = path.resolve(process.env.BENCH_BUILD ?? path.join(root, "build", "bench"));
const program = path.resolve(option("--program", path.join(build, "app", "veskaro")));
const seedTool = process.env.VESKARO_E2E_SEED ?? path.join(root, "build", "test", "e2e", "veskaro_e2e_seed");
const watcher = path.join(build, "bench", "bench_paint_watch");
const minimal = path.join(build, "bench", "bench_minimal_window");
const GAMES = Number(option("--games", 5000));
// Goals: 1.3 at 5,000 games, 1.6 at 50,000.
const GOAL = GAMES > 5000 ? 1.6 : 1.3;
// The untimed run that learns the settled screen: long enough for a slow start on a busy
// machine, and the screen must have stayed as it ends for the last SETTLED_MS of it.
// --learn gives more on a slow or busy machine.
const LEARN_SECONDS = option("--learn", "20");
const SETTLED_MS = 5000;
// Only a bound on a timed run, which ends as soon as the settled screen shows.
const BOUND_SECONDS = "90";

const xvfb = await startDisplay(300, 600);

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

function watch(bound, until, command, commandArgs, env) {
  const untilArgs = until ? ["--until", until.join(",")] : [];
  const result = spawnSync(watcher, [bound, ...untilArgs, command, ...commandArgs], { env, encoding: "utf8" });
  if (result.status !== 0) throw new Error(`${watcher} failed: ${result.stderr}`);
  return JSON.parse(result.stdout.trim().split("\n").pop());
}

// Watches a run for long and answers the hashes of its settled screen (a blinking caret gives
// more than one).
function settledScreen(command, commandArgs, env) {
  const { painted_ms: ms, settled } = watch(LEARN_SECONDS, null, command, commandArgs, env);
  if (ms < 0) throw new Error(`${command} never painted`);
  if (ms > Number(LEARN_SECONDS) * 1000 - SETTLED_MS) {
    throw new Error(`${command} had not settled ${SETTLED_MS} ms before the end of its ${LEARN_SECONDS} s watch (last change at ${ms} ms)`);
  }
  return settled;
}

function painted(screen, command, commandArgs, env) {
  const { painted_ms: ms } = watch(BOUND_SECONDS, screen, command, commandArgs, env);
  if (ms < 0) throw new Error(`${command} never showed its settled screen within ${BOUND_SECONDS} s`);
  return ms;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const veskaro = [];
const reference = [];
try {
  // The learning run of each also warms the system's caches (fonts, shaders, the binaries).
  const minimalArgs = accelerated ? [] : ["--no-acceleration"];
  const veskaroScreen = settledScreen(program, [], environment("v-learn"));
  const minimalScreen = settledScreen(minimal, minimalArgs, environment("m-learn"));
  for (let run = 0; run < runs; run++) {
    veskaro.push(painted(veskaroScreen, program, [], environment(`v${run}`)));
    reference.push(painted(minimalScreen, minimal, minimalArgs, environment(`m${run}`)));
  }
} finally {
  bus.kill("SIGKILL");
  xvfb?.kill();
  fs.rmSync(work, { recursive: true, force: true });
}

const spread = (xs) => {
  const sorted = [...xs].sort((a, b) => a - b);
  return `min ${sorted[0].toFixed(2)} median ${median(xs).toFixed(2)} max ${sorted[sorted.length - 1].toFixed(2)}`;
};
const fmt = (xs) => `median ${median(xs).toFixed(0)} ms (runs: ${xs.map((x) => x.toFixed(0)).join(", ")})`;
const ratios = veskaro.map((v, i) => v / reference[i]);
const ratio = median(ratios);
console.log(`launch → list painted, ${GAMES} games, ${runs} runs in turns, ${accelerated ? "GPU compositing forced on" : "acceleration policy never"}`);
console.log(`veskaro:        ${fmt(veskaro)}`);
console.log(`minimal window: ${fmt(reference)}`);
console.log(`ratio pair by pair: ${spread(ratios)} (goal <= ${GOAL} for the median: ${ratio <= GOAL ? "met" : "NOT met"})`);
