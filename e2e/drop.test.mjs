// A folder dropped onto the window reaches the page with its path, from GTK's drop.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { requireXTest, startProgram, waitFor } from "./harness.mjs";

requireXTest();

const dragTool = process.env.VESKARO_E2E_DRAG;
let program;

before(async () => {
  program = await startProgram();
  await waitFor(() => program.exec("return (document.getElementById('root')?.childElementCount ?? 0) > 0;"), { what: "the page" });
});

after(async () => {
  await program?.close();
});

test("dropping a folder sends enter and drop with its path", async () => {
  const folder = path.join(program.folders.root, "My Games", "Some Game 0.5");
  fs.mkdirSync(folder, { recursive: true });
  await program.exec(`window.__drops = []; window.veskaroHost.onDragDrop((e) => window.__drops.push(e)); return null;`);
  const drag = spawnSync(dragTool, [folder, "640", "400"], { env: program.env, encoding: "utf8", timeout: 30000 });
  assert.equal(drag.status, 0, drag.stderr);
  const drops = await waitFor(async () => {
    const seen = await program.exec("return window.__drops;");
    return seen.some((e) => e.type === "drop") && seen;
  }, { what: "the drop" });
  assert.deepEqual(drops[0], { type: "enter", paths: [folder] });
  assert.deepEqual(drops.at(-1), { type: "drop", paths: [folder] });
  assert.ok(drops.slice(1, -1).every((e) => e.type === "over"), JSON.stringify(drops.map((e) => e.type)));
});
