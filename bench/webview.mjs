#!/usr/bin/env node
// Benchmarks of the real program through its web view, run by hand:
//   node bench/webview.mjs [build folder, default build/run]
// needs the targets veskaro, veskaro_e2e_seed and veskaro_e2e_notifications built there (any
// build with VESKARO_TESTS=ON), WebKitWebDriver, and a display (an Xvfb is started when
// DISPLAY is unset). Reports:
//   1. the round trip of invoke("check_state") from the page, 1,000 calls in a row;
//   2. the time from start to the library answered for 5,000 seeded games;
//   3. with 5,000 games, the frames while the list scrolls and while the page's spinner turns,
//      the program's CPU time over each and its memory: run once as built (the hardware-
//      acceleration policy "never") and once with GPU compositing forced on
//      (WEBKIT_FORCE_COMPOSITING_MODE=1, what the default policy does), to compare.
import { spawn } from "node:child_process";
import fs from "node:fs";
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
const { startProgram, makeFolders, seedLibrary, waitFor } = await import("../e2e/harness.mjs");

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// The driver's session may open before the page has set up its bridge: a call made then fails.
async function waitForHost(program) {
  await waitFor(() => program.exec(`return typeof window.veskaroHost?.invoke === "function";`), {
    interval: 5,
    what: "the page's host bridge",
  });
}

async function roundTrip() {
  const program = await startProgram();
  try {
    await waitForHost(program);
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
    await waitForHost(program);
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

// The CPU seconds and resident memory of the program's processes (the web process inherits the
// data folder's variable, so it is found by its environment).
function processUsage(dataDir) {
  let cpu = 0;
  let rss = 0;
  for (const pid of fs.readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      if (!fs.readFileSync(`/proc/${pid}/environ`, "latin1").split("\0").includes(`VESKARO_DATA_DIR=${dataDir}`)) continue;
      const fields = fs.readFileSync(`/proc/${pid}/stat`, "latin1").split(") ")[1].split(" ");
      cpu += (Number(fields[11]) + Number(fields[12])) / 100;
      rss += Number(fields[21]) * 4096;
    } catch {
      // The process ended meanwhile.
    }
  }
  return { cpu, rss };
}

// Frame intervals in the page while `action` runs for three seconds, with the CPU time spent.
async function frames(program, action) {
  const before = processUsage(program.folders.data);
  const result = await program.execAsync(`
    const done = arguments[0];
    ${action}
    const intervals = [];
    let last = performance.now();
    const end = last + 3000;
    const tick = (now) => {
      intervals.push(now - last);
      last = now;
      step?.();
      if (now < end) requestAnimationFrame(tick);
      else { stop?.(); done(intervals); }
    };
    requestAnimationFrame(tick);
  `);
  const after = processUsage(program.folders.data);
  const sorted = [...result].sort((a, b) => a - b);
  const p95 = sorted[Math.floor(sorted.length * 0.95)];
  const long = result.filter((x) => x > 25).length;
  return `${result.length} frames, median ${median(result).toFixed(1)} ms, 95th percentile ${p95.toFixed(1)} ms, ` +
    `${long} over 25 ms; CPU ${(after.cpu - before.cpu).toFixed(2)} s`;
}

async function scrollingAndAnimation(count, label, env) {
  const folders = makeFolders();
  seedLibrary(folders, count);
  const program = await startProgram({ folders, env });
  try {
    await waitFor(
      () =>
        program.exec(`const all = [...document.querySelectorAll("button")].find((b) => b.textContent.startsWith("All games"));
          all?.click();
          return document.querySelectorAll(".tbody .tr").length > 0;`),
      { what: "the list" },
    );
    await sleep(1500);
    const scroll = await frames(program, `
      const list = document.querySelector(".table");
      const step = () => { list.scrollTop += 24; };
      const stop = () => { list.scrollTop = 0; };`);
    const spin = await frames(program, `
      const button = document.querySelector(".tool--icon") ?? document.querySelector("button");
      button.classList.add("tool--spinning");
      const step = null;
      const stop = () => button.classList.remove("tool--spinning");`);
    const { rss } = processUsage(folders.data);
    console.log(`${label}: scrolling ${scroll}`);
    console.log(`${label}: spinner   ${spin}`);
    console.log(`${label}: memory of the program's processes ${(rss / 1048576).toFixed(0)} MiB`);
  } finally {
    await program.close();
  }
}

try {
  await roundTrip();
  await startToLibrary(5000);
  await scrollingAndAnimation(5000, "as built", {});
  await scrollingAndAnimation(5000, "compositing on", { WEBKIT_FORCE_COMPOSITING_MODE: "1" });
} finally {
  xvfb?.kill();
}
