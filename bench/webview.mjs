#!/usr/bin/env node
// Benchmarks of the real program through its web view, run by hand:
//   node bench/webview.mjs [build folder, default build/run]
// needs the targets veskaro, veskaro_e2e_seed and veskaro_e2e_notifications built there (any
// build with VESKARO_TESTS=ON), WebKitWebDriver, and a display (an Xvfb is started when
// DISPLAY is unset). Reports:
//   1. the round trip of invoke("check_state") from the page, 1,000 calls in a row;
//   2. the time from start to the library answered for 5,000 seeded games.
import { spawn } from "node:child_process";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "..");
const build = path.resolve(process.argv[2] ?? path.join(root, "build", "run"));
process.env.VESKARO_E2E_BIN ??= path.join(build, "app", "veskaro");
process.env.VESKARO_E2E_SEED ??= path.join(build, "e2e", "veskaro_e2e_seed");
process.env.VESKARO_E2E_NOTIFICATIONS ??= path.join(build, "e2e", "veskaro_e2e_notifications");

let xvfb;
if (!process.env.DISPLAY) {
  process.env.DISPLAY = ":" + (150 + Math.floor(Math.random() * 100));
  xvfb = spawn("Xvfb", [process.env.DISPLAY, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], { stdio: "ignore" });
  await sleep(1000);
}
const { startProgram, makeFolders, seedLibrary } = await import("../e2e/harness.mjs");

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function roundTrip() {
  const program = await startProgram();
  try {
    // The page's clock is coarse (about 1 ms), so calls are timed in batches of 10 in a row;
    // the median batch divided by 10 is the median round trip.
    const result = await program.execAsync(`
      const done = arguments[0];
      (async () => {
        for (let i = 0; i < 50; i++) await window.veskaroHost.invoke("check_state", {});
        const batches = [];
        const start = performance.now();
        for (let b = 0; b < 100; b++) {
          const t = performance.now();
          for (let i = 0; i < 10; i++) await window.veskaroHost.invoke("check_state", {});
          batches.push((performance.now() - t) / 10);
        }
        done({ batches, total: performance.now() - start });
      })().catch((e) => done({ error: String(e) }));
    `);
    if (result.error) throw new Error(result.error);
    console.log(`check_state round trip, 1,000 calls: median ${median(result.batches).toFixed(3)} ms ` +
      `(batches of 10), mean ${(result.total / 1000).toFixed(3)} ms, slowest batch ${Math.max(...result.batches).toFixed(3)} ms/call`);
  } finally {
    await program.close();
  }
}

async function startToLibrary(count) {
  const folders = makeFolders();
  seedLibrary(folders, count);
  const started = performance.now();
  const program = await startProgram({ folders });
  try {
    const opened = performance.now();
    const answer = await program.execAsync(`
      const done = arguments[0];
      const t = performance.now();
      window.veskaroHost.invoke("library", {}).then((games) => done({ games: games.length, ms: performance.now() - t }),
        (e) => done({ error: String(e) }));
    `);
    const answered = performance.now();
    if (answer.error) throw new Error(answer.error);
    console.log(`start to library answered, ${answer.games} games: ${(answered - started).toFixed(0)} ms ` +
      `(driver session and page load ${(opened - started).toFixed(0)} ms, library command ${answer.ms.toFixed(0)} ms in the page)`);
  } finally {
    await program.close();
  }
}

try {
  await roundTrip();
  await startToLibrary(5000);
} finally {
  xvfb?.kill();
}
