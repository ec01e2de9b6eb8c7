// The undecorated window's own moving and resizing: the page's title bar starts a move, the
// edges resize, and the page hears of the new size.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { after, before, test } from "node:test";

import { requireXTest, startProgram, waitFor } from "./harness.mjs";

requireXTest();

const pointerTool = process.env.VESKARO_E2E_POINTER;
let program;

before(async () => {
  program = await startProgram();
  await waitFor(() => program.exec("return (document.getElementById('root')?.childElementCount ?? 0) > 0;"), { what: "the page" });
  await program.exec(`window.__resized = 0; window.veskaroHost.window.onResized(() => window.__resized++); return null;`);
});

after(async () => {
  await program?.close();
});

const press = (...points) => {
  const run = spawnSync(pointerTool, points.map(String), { env: program.env, encoding: "utf8", timeout: 30000 });
  assert.equal(run.status, 0, run.stderr);
};
const geometry = () => program.exec("return [window.screenX, window.screenY, window.innerWidth, window.innerHeight];");

test("the window starts at its configured size and is not maximized", async () => {
  assert.deepEqual(await geometry(), [0, 0, 1280, 800]);
  assert.equal(await program.execAsync("window.veskaroHost.window.isMaximized().then(arguments[0]);"), false);
});

test("dragging the right edge resizes the window and the page hears of it", async () => {
  press(1278, 400, 1178, 400);
  await waitFor(async () => (await geometry())[2] === 1180, { what: "the new width" });
  await waitFor(() => program.exec("return window.__resized > 0;"), { what: "the resized notification" });
  // Never below the minimum size.
  press(1178, 400, 400, 400);
  await waitFor(async () => (await geometry())[2] === 960, { what: "the minimum width" });
});

test("dragging an empty part of the title bar moves the window", async () => {
  const before = await geometry();
  // A point where the bar itself, not one of its controls, is under the pointer.
  const x = await program.exec(`
    const bar = document.querySelector("[data-drag-region]");
    for (let x = Math.floor(innerWidth / 2); x < innerWidth; x += 4) if (document.elementFromPoint(x, 20) === bar) return x;
    for (let x = Math.floor(innerWidth / 2); x > 0; x -= 4) if (document.elementFromPoint(x, 20) === bar) return x;
    return null;`);
  assert.ok(x, "an empty part of the title bar");
  press(before[0] + x, before[1] + 20, before[0] + x + 100, before[1] + 70);
  await waitFor(async () => {
    const [x, y] = await geometry();
    return x === before[0] + 100 && y === before[1] + 50;
  }, { what: "the window to move" });
});
