// A second start while the first cannot take it as usual: while it tells why it could not start,
// and just after the quit command while a long command runs.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import {
  expectTheSecondStartRuns,
  makeFolders,
  programEnv,
  programWindows,
  removeFolders,
  spawnDirect,
  startCheckerImport,
  startLongRestore,
  startProgram,
  waitFor,
  WAITING_LINE,
  waitingWindows,
} from "./harness.mjs";

// The windows of the display, the top-most first (the tree lists them so): [{id, title}]. Other
// tests may show windows on the same display meanwhile.
function stacked(env) {
  const tree = spawnSync("xwininfo", ["-root", "-tree"], { env, encoding: "utf8" }).stdout ?? "";
  return [...tree.matchAll(/^\s*(0x[0-9a-f]+) (?:"([^"]*)"|\(has no name\))/gm)].map(([, id, title]) => ({ id, title }));
}

// Whether the window `upper` lies above the window `lower`.
function isAbove(env, upper, lower) {
  const ids = stacked(env).map(({ id }) => id);
  return ids.includes(upper) && ids.includes(lower) && ids.indexOf(upper) < ids.indexOf(lower);
}

// A second start while the first shows why it could not start brings that dialog to the front and
// ends with 0, as it does with the main window: it would only fail the same way. It neither waits
// for the first to end nor shows a dialog of its own.
test("a start while the failure dialog is up brings that dialog to the front and ends", async () => {
  const folders = makeFolders();
  fs.mkdirSync(folders.data, { recursive: true });
  fs.writeFileSync(folders.library, "These are notes, not a library. ".repeat(200));
  const env = programEnv(folders, null);
  const first = spawnDirect([], env);
  let cover;
  let second;
  try {
    const dialogs = (pids) => programWindows(env, pids).filter((window) => window.viewable);
    const dialog = await waitFor(() => dialogs([first.child.pid])[0], { timeout: 60000, what: "the failure dialog" });
    // Another program's window over it, as when the user has gone on to something else.
    const coverTitle = `Other program ${process.pid}`;
    cover = spawn("xmessage", ["-title", coverTitle, "-geometry", "600x400+0+0", "another program"], { env, stdio: "ignore" });
    const { id: coverId } = await waitFor(() => stacked(env).find(({ title }) => title === coverTitle), { what: "the other window" });
    await waitFor(() => isAbove(env, coverId, dialog.id), { what: "the other window over the dialog" });

    second = spawnDirect([], env);
    await waitFor(() => second.child.exitCode !== null || dialogs([second.child.pid]).length > 0, { timeout: 60000, what: "the second start to end" });
    assert.deepEqual(dialogs([second.child.pid]), [], "the second start shows a dialog of its own");
    const end = await second.ended;
    assert.deepEqual([end.code, end.signal, end.stderr], [0, null, ""]);
    await waitFor(() => isAbove(env, dialog.id, coverId), { what: "the failure dialog over the other window" });
    assert.deepEqual(dialogs([first.child.pid]), [dialog]);

    // The dialog still ends as before, and with it the first start.
    first.child.kill("SIGTERM");
    const firstEnd = await first.ended;
    assert.deepEqual([firstEnd.code, firstEnd.signal], [1, null]);
    assert.ok(firstEnd.stderr.split("\n").some((line) => line.startsWith("library database: ")), firstEnd.stderr);
  } finally {
    cover?.kill("SIGKILL");
    second?.child.kill("SIGKILL");
    first.child.kill("SIGKILL");
    removeFolders(folders);
  }
});

// The quit command ends the program as the tray's Quit does: at once, stopping a long command
// between its steps. Were it to wait in line behind this import (seconds), a start meanwhile would
// hand over to the program about to end and be lost.
const IMPORTED_GAMES = 20000;

test("a start 200 ms after the quit command during a long import runs with its window", async () => {
  const program = await startProgram();
  let second;
  try {
    await waitFor(async () => (await program.visibility()) === "visible", { what: "the window" });
    const copied = await startCheckerImport(program, IMPORTED_GAMES);
    const first = program.pid();
    await program.exec("window.veskaroHost.invoke('quit', {}).catch(() => {}); return null;");
    await sleep(200);
    second = spawnDirect([], program.env);
    assert.deepEqual(await program.exited(), { code: 0, signal: null });
    // The quit cut the import short rather than wait for it.
    assert.ok(copied() < IMPORTED_GAMES, `all ${IMPORTED_GAMES} games were imported before the program ended`);
    await expectTheSecondStartRuns(program, first, second);
  } finally {
    second?.child.kill("SIGKILL");
    await program.close();
  }
});

// A restore under way when the quit comes finishes first: its saves are half written otherwise.
// A start meanwhile waits for the program to end, however long that takes, and then runs: here
// the restore reads a backup of 250 MiB at 20 MiB a second, longer than a start used to wait.
// Within a moment it says what it waits for, in a window of its own and on standard error.
test("a start just after the quit command during a long restore says it waits for the restore, and runs", async () => {
  const { program, save } = await startLongRestore();
  let second;
  try {
    const first = program.pid();
    const asked = Date.now();
    await program.exec("window.veskaroHost.invoke('quit', {}).catch(() => {}); return null;");
    await sleep(200);
    second = spawnDirect([], program.env);
    const spawned = Date.now();
    await waitFor(() => waitingWindows(program.env, [second.child.pid]).length > 0, { timeout: 4000, what: "the waiting window" });
    assert.ok(Date.now() - spawned >= 900, "the waiting window showed before the start had waited a moment");
    const said = `${WAITING_LINE} The Veskaro that is closing is still restoring saves.\n`;
    await waitFor(() => second.child.exitCode !== null || second.stderr().includes(said), { what: "the waiting line" });
    assert.ok(second.stderr().includes(said), second.stderr());
    assert.deepEqual(await program.exited(60000), { code: 0, signal: null });
    const took = fs.statSync(path.join(program.folders.record, "exit")).mtimeMs - asked;
    assert.ok(took > 10000, `the restore ended ${Math.round(took)} ms after the quit: too soon to show the start waits long`);
    // The restore finished: the save is whole, and nothing of it is left beside it.
    assert.deepEqual(fs.readdirSync(path.dirname(save)), ["file1.rpgsave"]);
    assert.equal(fs.statSync(save).size, 250 << 20);
    await expectTheSecondStartRuns(program, first, second);
    assert.equal((await second.ended).stderr.split(WAITING_LINE).length, 2, "the waiting line was written more than once");
  } finally {
    second?.child.kill("SIGKILL");
    await program.close();
  }
});
