// Starting in the background, quitting, and a set-up that fails.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { makeFolders, programEnv, removeFolders, runDirect, startProgram, waitFor } from "./harness.mjs";

test("--background keeps the window hidden; quitting keeps the saved state it never showed", async () => {
  const folders = makeFolders();
  fs.mkdirSync(folders.appFolder, { recursive: true });
  const stateFile = path.join(folders.appFolder, ".window-state.json");
  fs.writeFileSync(stateFile, JSON.stringify({ main: { width: 1000, height: 650, x: 10, y: 20, maximized: true } }));
  const program = await startProgram({ args: ["--background"], folders });
  try {
    await waitFor(() => program.exec("return document.readyState === 'complete';"), { what: "the page" });
    assert.ok((await program.invoke("app_info")).ok);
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

test("a data folder that is a file fails set-up with a message on standard error", async () => {
  const folders = makeFolders();
  try {
    fs.writeFileSync(folders.data, "a file where the data folder should be");
    const run = await runDirect([], programEnv(folders, null));
    assert.equal(run.code, 1);
    assert.match(run.stderr, /\S/);
    assert.equal(fs.existsSync(path.join(folders.appFolder, ".window-state.json")), false);
  } finally {
    removeFolders(folders);
  }
});
