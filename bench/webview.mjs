#!/usr/bin/env node
// Benchmarks of the real program through its web view, run by hand:
//   node bench/webview.mjs [build folder, default build/run] [--only NAME,...] [--games N] [--runs N]
// needs the targets veskaro, veskaro_e2e_seed and veskaro_e2e_notifications built there (any
// build with VESKARO_TESTS=ON), bench_minimal_window for the memory reference (a build with
// VESKARO_BENCH=ON, else the memory part is left out), WebKitWebDriver, and a display (an Xvfb is
// started when DISPLAY is unset). Reports, each part named for --only:
//   roundtrip: the round trip of invoke("check_state") from the page, 1,000 calls in a row;
//   start:     the time from start to the library answered for 5,000 seeded games;
//   frames:    with 5,000 games, the frames while the list scrolls, against a bare list of as many
//              rows in its place in the same web view, the two in turns (goal: median frame at most
//              20 ms), and while the page's spinner turns, with the program's CPU time over each:
//              run once as built (the hardware-acceleration policy "never") and once with GPU
//              compositing forced on (WEBKIT_FORCE_COMPOSITING_MODE=1, what the default policy does);
//   memory:    the program's processes with 5,000 and with 50,000 games, the list shown, against
//              the bare window of the start benchmark, in turns (goals 1.2 and 1.4 times), and
//              first with two games, one of them in "Up next": what the program and its page cost
//              before there is a library to speak of;
//   change:    at --games games (50,000), from a change asked in the page (a rating, a version
//              marked played, in turn) to the first frame with the list showing it (goal 150 ms),
//              and, in turns with the changes, the page's `library` call alone.
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { option, root, startDisplay } from "./cli.mjs";

const positional = process.argv[2]?.startsWith("--") ? undefined : process.argv[2];
const build = path.resolve(positional ?? path.join(root, "build", "run"));
const only = option("--only", "roundtrip,start,frames,memory,change").split(",");
const CHANGE_GAMES = Number(option("--games", 50000));
const RUNS = Number(option("--runs", 9));
process.env.VESKARO_E2E_BIN ??= path.join(build, "app", "veskaro");
process.env.VESKARO_E2E_SEED ??= path.join(build, "e2e", "veskaro_e2e_seed");
process.env.VESKARO_E2E_NOTIFICATIONS ??= path.join(build, "e2e", "veskaro_e2e_notifications");
const minimalWindow = path.join(build, "bench", "bench_minimal_window");

const xvfb = await startDisplay(150, 100);
const { startProgram, makeFolders, removeFolders, seedLibrary, waitFor } = await import("../e2e/harness.mjs");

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

// The CPU seconds, resident memory and proportional share of memory of the program's processes
// (the web process inherits the data folder's variable, so it is found by its environment). The
// driver and its launcher share that environment but are not the program's.
const NOT_THE_PROGRAM = new Set(["WebKitWebDriver", "node"]);
function processUsage(dataDir) {
  let cpu = 0;
  let rss = 0;
  let pss = 0;
  let processes = 0;
  for (const pid of fs.readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      if (!fs.readFileSync(`/proc/${pid}/environ`, "latin1").split("\0").includes(`VESKARO_DATA_DIR=${dataDir}`)) continue;
      if (NOT_THE_PROGRAM.has(fs.readFileSync(`/proc/${pid}/comm`, "latin1").trim())) continue;
      const fields = fs.readFileSync(`/proc/${pid}/stat`, "latin1").split(") ")[1].split(" ");
      cpu += (Number(fields[11]) + Number(fields[12])) / 100;
      rss += Number(fields[21]) * 4096;
      const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, "latin1").match(/^Pss:\s+(\d+) kB/m);
      pss += rollup ? Number(rollup[1]) * 1024 : 0;
      processes++;
    } catch {
      // The process ended meanwhile.
    }
  }
  return { cpu, rss, pss, processes };
}

const spread = (xs) => {
  const sorted = [...xs].sort((a, b) => a - b);
  return `min ${sorted[0].toFixed(2)} median ${median(xs).toFixed(2)} max ${sorted[sorted.length - 1].toFixed(2)}`;
};

// Frame intervals in the page while `action` runs for three seconds, with the CPU time spent.
async function frames(program, action) {
  const before = processUsage(program.folders.data);
  const intervals = await program.execAsync(`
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
      else { stop?.(); requestAnimationFrame(() => requestAnimationFrame(() => done(intervals))); }
    };
    requestAnimationFrame(tick);
  `);
  const after = processUsage(program.folders.data);
  return { intervals, cpu: after.cpu - before.cpu };
}

function describeFrames({ intervals, cpu }) {
  const sorted = [...intervals].sort((a, b) => a - b);
  const p95 = sorted[Math.floor(sorted.length * 0.95)];
  const long = intervals.filter((x) => x > 25).length;
  return `${intervals.length} frames, median ${median(intervals).toFixed(1)} ms, 95th percentile ${p95.toFixed(1)} ms, ` +
    `${long} over 25 ms; CPU ${cpu.toFixed(2)} s`;
}

// A bare list of as many rows as the library, hidden until shown in the list's place: the least a
// web view paints for a list of that size scrolled.
function bareListScript(count) {
  return `
    const bare = document.createElement("div");
    bare.id = "bench-bare-list";
    bare.style.cssText = "position:fixed;inset:0;overflow:auto;z-index:2147483647;display:none;" +
      "background:#f2f2f3;color:#1d1f22;font:13px system-ui,sans-serif";
    const rows = [];
    for (let i = 1; i <= ${count}; i++) {
      rows.push('<div style="height:48px;box-sizing:border-box;display:flex;align-items:center;padding:0 16px;' +
        'border-bottom:1px solid #d2d2d6' + (i % 2 ? ';background:#ebebed' : '') + '">Seeded game ' + i + ' · Seed studio · 1.0</div>');
    }
    bare.innerHTML = rows.join("");
    document.body.append(bare);`;
}

const SCROLL_LIST = `
  const list = document.querySelector(".table");
  const step = () => { list.scrollTop += 24; };
  const stop = () => { list.scrollTop = 0; };`;
// The list itself is hidden meanwhile, so that no frame paints it beneath the bare list.
const SCROLL_BARE = `
  const list = document.getElementById("bench-bare-list");
  const table = document.querySelector(".table");
  const place = table.getBoundingClientRect();
  Object.assign(list.style, { display: "block", inset: "auto", left: place.left + "px", top: place.top + "px",
    width: place.width + "px", height: place.height + "px" });
  table.style.visibility = "hidden";
  const step = () => { list.scrollTop += 24; };
  const stop = () => { list.scrollTop = 0; list.style.display = "none"; table.style.visibility = ""; };`;

async function showAllGames(program) {
  await waitFor(
    () =>
      program.exec(`const all = [...document.querySelectorAll("button")].find((b) => b.textContent.startsWith("All games"));
        all?.click();
        return document.querySelectorAll(".tbody .tr").length > 0;`),
    { what: "the list", timeout: 120000 },
  );
}

async function scrollingAndAnimation(count, label, env) {
  const folders = makeFolders();
  seedLibrary(folders, count);
  const program = await startProgram({ folders, env });
  try {
    await showAllGames(program);
    await program.exec(bareListScript(count));
    await sleep(1500);
    // The list and the bare list in turns, the first of each pair swapping.
    const list = [];
    const bare = [];
    for (let round = 0; round < 4; round++) {
      const pair = round % 2 === 0 ? [[list, SCROLL_LIST], [bare, SCROLL_BARE]] : [[bare, SCROLL_BARE], [list, SCROLL_LIST]];
      for (const [into, action] of pair) into.push(await frames(program, action));
    }
    const spin = await frames(program, `
      const button = document.querySelector(".tool--icon") ?? document.querySelector("button");
      button.classList.add("tool--spinning");
      const step = null;
      const stop = () => button.classList.remove("tool--spinning");`);
    const medians = (runs) => runs.map((run) => median(run.intervals));
    const ratios = medians(list).map((m, i) => m / medians(bare)[i]);
    const all = (runs) => ({ intervals: runs.flatMap((run) => run.intervals), cpu: runs.reduce((sum, run) => sum + run.cpu, 0) });
    console.log(`${label}: scrolling the list, 4 turns of 3 s:      ${describeFrames(all(list))}; ` +
      `median frame per turn ${spread(medians(list))} ms (goal <= 20)`);
    console.log(`${label}: scrolling a bare list, 4 turns of 3 s:   ${describeFrames(all(bare))}; ` +
      `median frame per turn ${spread(medians(bare))} ms`);
    console.log(`${label}: list / bare list, turn by turn: ${spread(ratios)}`);
    console.log(`${label}: spinner   ${describeFrames(spin)}`);
  } finally {
    await program.close();
  }
}

// Waits until the processes with that data folder have settled: at least three of them (the
// program, its web and network processes), using under 5 % of a CPU and their memory within 1 %
// for three seconds in a row. Answers their usage then.
async function settledUsage(dataDir, what) {
  let last = processUsage(dataDir);
  let steady = 0;
  const bound = performance.now() + 300000;
  while (performance.now() < bound) {
    await sleep(500);
    const now = processUsage(dataDir);
    const still = now.processes >= 3 && now.cpu - last.cpu <= 0.025 && Math.abs(now.pss - last.pss) <= last.pss * 0.01;
    steady = still ? steady + 1 : 0;
    last = now;
    if (steady >= 6) return now;
  }
  throw new Error(`${what} never settled`);
}

// One run of a program started straight (no driver), in its own process group, measured settled.
async function settledRun(command, args, env, what) {
  const child = spawn(command, args, { env, stdio: "ignore", detached: true });
  try {
    return await settledUsage(env.VESKARO_DATA_DIR, what);
  } finally {
    try {
      process.kill(-child.pid, "SIGKILL");
    } catch {}
    await new Promise((resolve) => (child.exitCode !== null || child.signalCode !== null ? resolve() : child.once("exit", resolve)));
  }
}

async function sessionBus() {
  const daemon = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], { stdio: ["ignore", "pipe", "inherit"] });
  let address = "";
  daemon.stdout.on("data", (chunk) => (address += chunk));
  await waitFor(() => address.includes("\n"), { what: "the session bus" });
  return { address: address.trim(), stop: () => daemon.kill("SIGKILL") };
}

// The seed tool with the start benchmark's library: every even game installed, so "Up next" is full.
function seedHalfInstalled(folders, count) {
  fs.mkdirSync(folders.data, { recursive: true });
  const run = spawnSync(process.env.VESKARO_E2E_SEED, [folders.library, String(count), "link-off", "half-installed"], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`seeding failed: ${run.stderr}`);
}

async function memory(count, goal) {
  if (!fs.existsSync(minimalWindow)) {
    console.log(`memory: left out, ${minimalWindow} is not built (VESKARO_BENCH=ON)`);
    return;
  }
  const bus = await sessionBus();
  const { programEnv } = await import("../e2e/harness.mjs");
  const program = [];
  const bare = [];
  try {
    for (let run = 0; run < 3; run++) {
      const folders = makeFolders();
      const reference = makeFolders();
      try {
        seedHalfInstalled(folders, count);
        const env = { ...programEnv(folders, bus), GDK_BACKEND: "x11" };
        const referenceEnv = { ...programEnv(reference, bus), GDK_BACKEND: "x11" };
        const sides = [
          async () => program.push(await settledRun(process.env.VESKARO_E2E_BIN, [], env, "Veskaro")),
          async () => bare.push(await settledRun(minimalWindow, ["--no-acceleration"], referenceEnv, "the bare window")),
        ];
        if (run % 2 === 1) sides.reverse();
        for (const side of sides) await side();
      } finally {
        removeFolders(folders);
        removeFolders(reference);
      }
    }
  } finally {
    bus.stop();
  }
  const mib = (runs, key) => runs.map((run) => (run[key] / 1048576).toFixed(0)).join(", ");
  const ratios = (key) => program.map((run, i) => run[key] / bare[i][key]);
  console.log(`memory, ${count} games, list shown and settled, 3 runs in turns (${goal ? `goal <= ${goal}x` : "no goal: the floor of the others"}):`);
  console.log(`  Veskaro:    PSS ${mib(program, "pss")} MiB; RSS ${mib(program, "rss")} MiB (${program[0].processes} processes)`);
  console.log(`  bare window: PSS ${mib(bare, "pss")} MiB; RSS ${mib(bare, "rss")} MiB (${bare[0].processes} processes)`);
  console.log(`  ratio pair by pair: PSS ${spread(ratios("pss"))}; RSS ${spread(ratios("rss"))}`);
}

// One change asked in the page, timed to the first frame after the list shows it: a rating set
// to another value, or a game that is new to play marked played (its row then caught up).
const CHANGE_SCRIPT = `
  const [kind, run, done] = arguments;
  const rows = [...document.querySelectorAll(".tbody .tr")];
  const row = kind === "rating" ? rows[run % rows.length] : rows.find((r) => r.classList.contains("tr--newToPlay"));
  if (!row) return done({ error: "no row to change" });
  const id = Number(row.dataset.game);
  const rated = row.querySelector(".mini-stars")?.getAttribute("aria-label")?.match(/Rated (\\d)/);
  const rating = rated ? (Number(rated[1]) % 5) + 1 : 1;
  const shows = () => {
    const now = document.getElementById("game-" + id);
    return kind === "rating"
      ? now?.querySelector('.mini-stars[aria-label="Rated ' + rating + ' of 5"]') != null
      : now?.classList.contains("tr--caughtUp") === true;
  };
  const start = performance.now();
  let answered;
  const observer = new MutationObserver(() => {
    if (!shows()) return;
    observer.disconnect();
    const shown = performance.now();
    requestAnimationFrame(() => setTimeout(() => done({ answered: answered - start, shown: shown - start, drawn: performance.now() - start })));
  });
  observer.observe(document.querySelector(".main") ?? document.body, { childList: true, subtree: true, attributes: true, characterData: true });
  const asked = kind === "rating" ? window.veskaroHost.invoke("set_rating", { id, rating }) : window.veskaroHost.invoke("mark_played", { id });
  asked.then(() => (answered = performance.now()), (error) => { observer.disconnect(); done({ error: String(error) }); });
`;

const LIBRARY_SCRIPT = `
  const done = arguments[0];
  const start = performance.now();
  window.veskaroHost.invoke("library", {}).then((games) => done({ games: games.length, ms: performance.now() - start }),
    (error) => done({ error: String(error) }));
`;

async function change(count) {
  const folders = makeFolders();
  seedHalfInstalled(folders, count);
  const program = await startProgram({ folders });
  try {
    await showAllGames(program);
    await sleep(2000);
    const changes = { rating: [], played: [] };
    const reads = [];
    for (let run = 0; run < RUNS; run++) {
      const kind = run % 2 === 0 ? "rating" : "played";
      const result = await program.execAsync(CHANGE_SCRIPT, [kind, run]);
      if (result.error) throw new Error(`${kind}: ${result.error}`);
      changes[kind].push(result);
      // The library read alone, in turns with the changes: the back end's answer and its way into the page.
      const read = await program.execAsync(LIBRARY_SCRIPT);
      if (read.error) throw new Error(read.error);
      reads.push(read.ms);
    }
    const msSpread = (xs) => {
      const sorted = [...xs].sort((a, b) => a - b);
      return `min ${sorted[0].toFixed(0)} median ${median(xs).toFixed(0)} max ${sorted[sorted.length - 1].toFixed(0)} ms`;
    };
    const all = [...changes.rating, ...changes.played];
    console.log(`a change shown in the list, ${count} games, ${all.length} changes (goal: drawn within 150 ms):`);
    for (const [name, results] of Object.entries(changes)) {
      console.log(`  ${name.padEnd(7)} answered ${msSpread(results.map((r) => r.answered))}; in the list ${msSpread(results.map((r) => r.shown))}; ` +
        `drawn ${msSpread(results.map((r) => r.drawn))}`);
    }
    console.log(`  all     drawn ${msSpread(all.map((r) => r.drawn))} (${median(all.map((r) => r.drawn)) <= 150 ? "met" : "NOT met"})`);
    console.log(`  the page's library call alone, in turns: ${msSpread(reads)}`);
  } finally {
    await program.close();
  }
}

try {
  if (only.includes("roundtrip")) await roundTrip();
  if (only.includes("start")) await startToLibrary(5000);
  if (only.includes("frames")) {
    await scrollingAndAnimation(5000, "as built", {});
    await scrollingAndAnimation(5000, "compositing on", { WEBKIT_FORCE_COMPOSITING_MODE: "1" });
  }
  if (only.includes("memory")) {
    await memory(2, null);
    await memory(5000, 1.2);
    await memory(50000, 1.4);
  }
  if (only.includes("change")) await change(CHANGE_GAMES);
} finally {
  xvfb?.kill();
}
