#!/usr/bin/env node
// How often an idle Veskaro wakes up: the program is started in the background on a fresh data
// folder (the update check runs once and fails against a closed loopback port), left to settle,
// and then its threads' runs on a CPU are counted over a minute from /proc/<pid>/task/*/schedstat
// (the third field: timeslices run, one per wake-up of a sleeping thread).
//
//   node bench/idle_wakeups.mjs [--seconds N] [--program PATH]
//
// Needs a display (DISPLAY) and the program (build/bench/app/veskaro unless --program); runs it
// under its own session bus when dbus-run-session is there. Prints one line per thread that woke,
// then the total. The goal: at most one wake-up a second in all.
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

import { option, root } from "./cli.mjs";

const seconds = Number(option("--seconds", 60));
const program = path.resolve(option("--program", path.join(root, "build", "bench", "app", "veskaro")));
const SETTLE_SECONDS = 10;
const GOAL = 1;

if (!process.env.DISPLAY) {
  console.error("idle_wakeups: set DISPLAY (an Xvfb is enough)");
  process.exit(2);
}

const folder = fs.mkdtempSync(path.join(os.tmpdir(), "veskaro-idle-"));
const runtime = path.join(folder, "runtime");
fs.mkdirSync(runtime, { mode: 0o700 });
const env = {
  ...process.env,
  XDG_DATA_HOME: path.join(folder, "data-home"),
  XDG_CONFIG_HOME: path.join(folder, "config-home"),
  XDG_CACHE_HOME: path.join(folder, "cache-home"),
  XDG_RUNTIME_DIR: runtime,
  VESKARO_DATA_DIR: path.join(folder, "data"),
  VESKARO_FORUM_URL: "http://127.0.0.1:9",
  VESKARO_UPDATE_URL: "http://127.0.0.1:9/latest.json",
  NO_AT_BRIDGE: "1",
};
const withBus = spawnSync("which", ["dbus-run-session"]).status === 0;
const child = withBus
  ? spawn("dbus-run-session", ["--", program, "--background"], { env, stdio: "ignore" })
  : spawn(program, ["--background"], { env, stdio: "ignore" });

// The program's own process: under dbus-run-session it is the session's child.
function programPid() {
  if (!withBus) return child.pid;
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const status = fs.readFileSync(`/proc/${entry}/status`, "utf8");
      if (status.includes(`\nPPid:\t${child.pid}\n`) && fs.readlinkSync(`/proc/${entry}/exe`) === program) return Number(entry);
    } catch {}
  }
  return undefined;
}

function runs(pid) {
  const counted = new Map();
  for (const tid of fs.readdirSync(`/proc/${pid}/task`)) {
    try {
      const slices = Number(fs.readFileSync(`/proc/${pid}/task/${tid}/schedstat`, "utf8").trim().split(/\s+/)[2]);
      const name = fs.readFileSync(`/proc/${pid}/task/${tid}/comm`, "utf8").trim();
      counted.set(tid, { name, slices });
    } catch {}
  }
  return counted;
}

try {
  await sleep(SETTLE_SECONDS * 1000);
  const pid = programPid();
  if (!pid) throw new Error("the program did not start");
  const first = runs(pid);
  await sleep(seconds * 1000);
  const last = runs(pid);
  let total = 0;
  for (const [tid, { name, slices }] of last) {
    const woke = slices - (first.get(tid)?.slices ?? 0);
    total += woke;
    if (woke > 0) console.log(`  ${name} (${tid}): ${woke}`);
  }
  const perSecond = total / seconds;
  console.log(`idle wake-ups: ${perSecond.toFixed(2)}/s over ${seconds} s (${total} in all; goal ≤ ${GOAL}/s)`);
  process.exitCode = perSecond <= GOAL ? 0 : 1;
} finally {
  // Under dbus-run-session the program is the session's child: it is ended itself, not only the session.
  const pid = programPid();
  if (pid && pid !== child.pid) process.kill(pid, "SIGTERM");
  child.kill("SIGTERM");
  await sleep(2000);
  fs.rmSync(folder, { recursive: true, force: true });
}
