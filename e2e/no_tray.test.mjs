// On a desktop that shows no tray icons, closing the window quits instead of stranding the user.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { startProgram, waitFor } from "./harness.mjs";

test("without a tray host, closing the window quits with its state saved and no tray notice", async () => {
  const program = await startProgram({ trayHost: false });
  try {
    await waitFor(async () => (await program.visibility()) === "visible", { what: "the window" });
    await program.exec("window.veskaroHost.window.close(); return null;").catch(() => {});
    assert.deepEqual(await program.exited(), { code: 0, signal: null });
    assert.deepEqual(program.notifications("Veskaro is still running"), []);
    assert.ok(fs.existsSync(path.join(program.folders.appFolder, ".window-state.json")));
  } finally {
    await program.close();
  }
});
