// Starting in the background, quitting, a start while the program quits, and a set-up that fails.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { expectTheSecondStartRuns, makeFolders, programEnv, removeFolders, runDirect, spawnDirect, startProgram, waitFor } from "./harness.mjs";

test("--background keeps the window hidden; quitting keeps the saved state it never showed", async () => {
  const folders = makeFolders();
  fs.mkdirSync(folders.appFolder, { recursive: true });
  const stateFile = path.join(folders.appFolder, ".window-state.json");
  fs.writeFileSync(stateFile, JSON.stringify({ main: { width: 1000, height: 650, x: 10, y: 20, maximized: true } }));
  const program = await startProgram({ args: ["--background"], folders });
  try {
    await waitFor(() => program.exec("return document.readyState === 'complete';"), { what: "the page" });
    assert.ok((await program.invoke("app_info")).ok);
    // Seeded off, the link leaves its port alone.
    assert.deepEqual((await program.invoke("browser_link")).ok, { on: false, error: null, port: 47295, extensionDir: null });
    assert.equal(await program.visibility(), "hidden");
    await program.exec("window.veskaroHost.invoke('quit', {}); return null;").catch(() => {});
    assert.deepEqual(await program.exited(), { code: 0, signal: null });
    const state = JSON.parse(fs.readFileSync(stateFile, "utf8")).main;
    assert.deepEqual([state.width, state.height, state.x, state.y, state.maximized], [1000, 650, 10, 20, true]);
  } finally {
    await program.close();
  }
});

test("quit exits 0 and writes .window-state.json", async () => {
  const program = await startProgram();
  try {
    await waitFor(async () => (await program.visibility()) === "visible", { what: "the window" });
    await program.exec("window.veskaroHost.invoke('quit', {}); return null;").catch(() => {});
    const end = await program.exited();
    assert.deepEqual(end, { code: 0, signal: null });
    const state = JSON.parse(fs.readFileSync(path.join(program.folders.appFolder, ".window-state.json"), "utf8"));
    assert.equal(state.main.width, 1280);
    assert.equal(state.main.height, 800);
    assert.equal(state.main.maximized, false);
    assert.equal("visible" in state.main, false);
    assert.equal(fs.existsSync(path.join(program.folders.data, ".window-state.json")), false, "not in the data folder");
  } finally {
    await program.close();
  }
});

test("the saved size comes back; a position off every monitor is left to the system", async () => {
  const folders = makeFolders();
  fs.mkdirSync(folders.appFolder, { recursive: true });
  const saved = { main: { width: 1100, height: 700, x: 30000, y: 30000, maximized: false, decorated: false, fullscreen: false } };
  fs.writeFileSync(path.join(folders.appFolder, ".window-state.json"), JSON.stringify(saved));
  const program = await startProgram({ folders });
  try {
    await waitFor(async () => (await program.visibility()) === "visible", { what: "the window" });
    const size = await program.exec("return [window.innerWidth, window.innerHeight, window.screenX < 30000];");
    assert.deepEqual(size, [1100, 700, true]);
  } finally {
    await program.close();
  }
});

// A folder change backs up the saves it leaves and carries them into the new folder. The quit stops
// a backup, but lets a carry that writes saves finish, and the carry reads the vault on a slow disk
// (20 MiB a second, e2e/slow_disk.c): these saves make it last seconds. The files are sparse, so
// they cost nothing to make, while every copy writes them out whole.
const SAVE_FILES = 4;
const SAVE_FILE_BYTES = 20 * 1024 * 1024;

// A Ren'Py game whose in-game saves are SAVE_FILES large files.
function renpyGame(folder, { saves }) {
  fs.mkdirSync(path.join(folder, "game", "saves"), { recursive: true });
  fs.mkdirSync(path.join(folder, "renpy"), { recursive: true });
  fs.writeFileSync(path.join(folder, "Game.sh"), "#!/bin/sh\n", { mode: 0o755 });
  for (let slot = 1; saves && slot <= SAVE_FILES; slot++) {
    const file = path.join(folder, "game", "saves", `${slot}-1-LT1.save`);
    fs.closeSync(fs.openSync(file, "w"));
    fs.truncateSync(file, SAVE_FILE_BYTES);
  }
  return folder;
}

// Places the game in a folder with large saves, then starts moving it to another: the move backs
// the saves up and carries them over. Answers once the carry has begun to write.
async function startALongFolderChange(program) {
  const root = program.folders.root;
  const old = renpyGame(path.join(root, "Game 1.0"), { saves: true });
  const placed = await program.invoke("set_game_folder", { id: 1, path: old, update: false });
  assert.ok(placed.ok, JSON.stringify(placed));
  const next = renpyGame(path.join(root, "Game 2.0"), { saves: false });
  const carried = () => fs.readdirSync(path.join(next, "game", "saves")).length > 0;
  await program.exec("window.veskaroHost.invoke('set_game_folder', arguments[0]).catch(() => {}); return null;", [{ id: 1, path: next, update: false }]);
  await waitFor(carried, { interval: 10, what: "the carry into the new folder" });
  return next;
}

// A start while the program quits must not hand over to a program that is ending: it waits for
// the quit and then runs. The quit comes as the tray's does, on the main thread (SIGTERM takes
// that way).
for (const delay of [200, 500]) {
  test(`a start ${delay} ms into a slow quit waits for it and runs with its window`, async () => {
    const folders = makeFolders();
    const program = await startProgram({ seed: 1, folders, env: { VESKARO_E2E_SLOW_DIR: path.join(folders.data, "vault") } });
    let second;
    try {
      await waitFor(async () => (await program.visibility()) === "visible", { what: "the window" });
      const next = await startALongFolderChange(program);
      const first = program.pid();
      process.kill(first, "SIGTERM");
      await sleep(delay);
      const startedAt = Date.now();
      second = spawnDirect([], program.env);
      assert.deepEqual(await program.exited(), { code: 0, signal: null });
      const firstEndedAt = fs.statSync(path.join(program.folders.record, "exit")).mtimeMs;
      assert.ok(firstEndedAt > startedAt, "the quit had ended before the second start: nothing was tested");
      // The carry finished before the program ended: every save came across whole.
      const sizes = fs.readdirSync(path.join(next, "game", "saves")).map((name) => fs.statSync(path.join(next, "game", "saves", name)).size);
      assert.deepEqual(sizes, Array(SAVE_FILES).fill(SAVE_FILE_BYTES));
      await expectTheSecondStartRuns(program, first, second);
    } finally {
      second?.child.kill("SIGKILL");
      await program.close();
    }
  });
}

// A start that fails ends with 1 and a sentence that names the cause. Without a display the
// sentence goes to standard error alone.
test("a data folder that is a file fails the start with a sentence on standard error", async () => {
  const folders = makeFolders();
  try {
    fs.writeFileSync(folders.data, "a file where the data folder should be");
    const { DISPLAY, WAYLAND_DISPLAY, ...env } = programEnv(folders, null);
    const run = await runDirect([], env);
    assert.equal(run.code, 1);
    assert.ok(run.stderr.startsWith(`can't create ${folders.data}: `), run.stderr);
    assert.equal(fs.existsSync(path.join(folders.appFolder, ".window-state.json")), false);
  } finally {
    removeFolders(folders);
  }
});

// With a display the sentence also waits in a dialog until the user closes it, or until SIGTERM
// or SIGINT ends it, as they end the main window.
for (const signal of ["SIGTERM", "SIGINT"]) {
  test(`a data path too long for the database says so; the failure waits in a dialog that ${signal} ends`, async () => {
    const folders = makeFolders();
    folders.data = path.join(folders.data, ...Array.from({ length: 6 }, (_, i) => String(i).repeat(100)));
    const child = spawn(process.env.VESKARO_E2E_BIN, [], { env: programEnv(folders, null), stdio: ["ignore", "ignore", "pipe"] });
    const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
    let stderr = "";
    child.stderr.on("data", (chunk) => (stderr += chunk));
    try {
      const sentence = () => stderr.split("\n").slice(0, -1).find((line) => line.startsWith("library database: "));
      await waitFor(sentence, { what: "the failure's sentence" });
      assert.match(sentence(), /^library database: the path is too long \(\d+ bytes, the database opens at most \d+\): /);
      assert.ok(sentence().endsWith(path.join(folders.data, "library.sqlite3")), sentence());
      // The sentence is written before the dialog opens; the process then waits for the user.
      await new Promise((resolve) => setTimeout(resolve, 1000));
      assert.equal(child.exitCode, null, "ended without waiting for the dialog");

      child.kill(signal);
      const sent = Date.now();
      const ended = await Promise.race([exited, new Promise((resolve) => setTimeout(() => resolve("still running"), 2000))]);
      assert.deepEqual(ended, { code: 1, signal: null }, `${Date.now() - sent} ms after ${signal}`);
      // Nothing was set up, so there is no window state to keep.
      assert.equal(fs.existsSync(path.join(folders.appFolder, ".window-state.json")), false);
    } finally {
      child.kill("SIGKILL");
      removeFolders(folders);
    }
  });
}
