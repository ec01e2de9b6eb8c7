// A start while the program it waits for hangs on its way out: the waiting window's button ends
// the start, and a start still waiting when the program goes on runs once it has ended. The
// button is pressed with the real pointer, so no other window may cover it meanwhile.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import {
  expectTheSecondStartRuns,
  programWindows,
  requireXTest,
  spawnDirect,
  startLongRestore,
  waitFor,
  WAITING_LINE,
  waitingWindows,
} from "./harness.mjs";

requireXTest();

// Waits for the start's waiting window: answers it, with its place on the screen.
async function waitingWindowOf(env, start) {
  const shown = await waitFor(() => start.child.exitCode !== null || waitingWindows(env, [start.child.pid])[0], {
    timeout: 4000,
    what: "the waiting window",
  });
  assert.notEqual(shown, true, `the start ended: ${start.stderr()}`);
  const info = spawnSync("xwininfo", ["-id", shown.id], { env, encoding: "utf8" }).stdout;
  const number = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
  return { ...shown, x: number("Absolute upper-left X"), y: number("Absolute upper-left Y"), width: number("Width"), height: number("Height") };
}

// The button sits in the window's lower right corner, inside its border.
function pressStopWaiting(env, window) {
  const x = window.x + window.width - 18 - 20;
  const y = window.y + window.height - 18 - 10;
  const run = spawnSync(process.env.VESKARO_E2E_POINTER, [x, y, x, y].map(String), { env, encoding: "utf8", timeout: 30000 });
  assert.equal(run.status, 0, run.stderr);
}

test("a start while the closing program hangs can stop waiting, and one still waiting runs when it goes on", async () => {
  const { program } = await startLongRestore();
  const first = program.pid();
  let stopped = false;
  let second;
  let third;
  try {
    await program.exec("window.veskaroHost.invoke('quit', {}).catch(() => {}); return null;");
    await sleep(200);
    second = spawnDirect([], program.env);
    const waiting = await waitingWindowOf(program.env, second);
    process.kill(first, "SIGSTOP");
    stopped = true;

    pressStopWaiting(program.env, waiting);
    const end = await second.ended;
    assert.deepEqual([end.code, end.signal], [0, null], end.stderr);
    assert.ok(end.stderr.includes(WAITING_LINE), end.stderr);

    // The program hangs on: a start now waits, and says so, however long.
    third = spawnDirect([], program.env);
    await waitingWindowOf(program.env, third);
    assert.deepEqual(programWindows(program.env, [third.child.pid]), []);
    process.kill(first, "SIGCONT");
    stopped = false;
    assert.deepEqual(await program.exited(60000), { code: 0, signal: null });
    await expectTheSecondStartRuns(program, first, third);
  } finally {
    if (stopped) process.kill(first, "SIGCONT");
    second?.child.kill("SIGKILL");
    third?.child.kill("SIGKILL");
    await program.close();
  }
});
