// The files the program keeps across runs (the window state, the start-at-login entry): one that
// can't be read means the defaults, and a write that a killed run left unfinished is cleaned up.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { makeFolders, startProgram, waitFor } from "./harness.mjs";

test("a state file that can't be read means the defaults; writes an earlier run left unfinished are removed", async () => {
  const folders = makeFolders();
  const stateFile = path.join(folders.appFolder, ".window-state.json");
  fs.mkdirSync(stateFile, { recursive: true });
  fs.writeFileSync(`${stateFile}.tmp`, '{"main":{"wid');
  const autostartEntry = path.join(folders.configHome, "autostart", "com.drovanel.veskaro.desktop");
  fs.mkdirSync(path.dirname(autostartEntry), { recursive: true });
  fs.writeFileSync(`${autostartEntry}.tmp`, "[Desktop Ent");
  const program = await startProgram({ folders });
  try {
    await waitFor(async () => (await program.visibility()) === "visible", { what: "the window" });
    assert.deepEqual(await program.exec("return [window.innerWidth, window.innerHeight];"), [1280, 800]);
    assert.equal(fs.existsSync(`${stateFile}.tmp`), false);
    assert.equal(fs.existsSync(`${autostartEntry}.tmp`), false);
    await program.exec("window.veskaroHost.invoke('quit', {}); return null;").catch(() => {});
    assert.deepEqual(await program.exited(), { code: 0, signal: null });
    assert.ok(fs.statSync(stateFile).isDirectory(), "the folder in the way is left alone");
  } finally {
    await program.close();
  }
});
