// The page in the real window at its smallest, from the keyboard: the window buttons stay in the
// window beside a ready update, the list is one tab stop with its keys, and the add dialog holds
// Tab and gives the focus back.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { makeFolders, startProgram, waitFor } from "./harness.mjs";
import { makeRelease, startFeed } from "./release_feed.mjs";

const KEYS = { Tab: "\uE004", Enter: "\uE007", Shift: "\uE008", Escape: "\uE00C", End: "\uE010", Home: "\uE011" };

let program;
let feed;

before(async () => {
  const folders = makeFolders();
  // The smallest window the program allows.
  fs.mkdirSync(folders.appFolder, { recursive: true });
  fs.writeFileSync(path.join(folders.appFolder, ".window-state.json"), JSON.stringify({ main: { width: 960, height: 600 } }));
  const release = makeRelease(folders.root, path.join(folders.root, "marker"));
  feed = await startFeed(release);
  program = await startProgram({
    folders,
    seed: 30,
    env: { VESKARO_UPDATE_URL: `http://127.0.0.1:${feed.address().port}/latest.json`, VESKARO_UPDATE_KEY: release.keyLine },
  });
  await waitFor(() => program.exec("return document.querySelector('[aria-label=\"Library\"]') !== null;"), { what: "the page" });
});

after(async () => {
  feed?.close();
  await program?.close();
});

/** Presses a key (with Shift held when asked) through the driver, as the keyboard would. */
async function press(key, { shift = false } = {}) {
  const down = [...(shift ? [{ type: "keyDown", value: KEYS.Shift }] : []), { type: "keyDown", value: KEYS[key] }, { type: "keyUp", value: KEYS[key] }];
  const actions = [...down, ...(shift ? [{ type: "keyUp", value: KEYS.Shift }] : [])];
  await program.request("POST", `/session/${program.session}/actions`, { actions: [{ type: "key", id: "keyboard", actions }] });
}

const focusedIn = (selector) => program.exec("return document.activeElement?.closest(arguments[0]) != null;", [selector]);

test("the window buttons stay in a 960 px window beside a ready update", async () => {
  assert.equal(await program.exec("return window.innerWidth;"), 960);
  const checked = await program.invoke("check_for_update");
  assert.equal(checked.ok.phase.state, "ready");
  await waitFor(() => program.exec("return document.querySelector('.pill--update') !== null;"), { what: "the update pill" });
  const right = await program.exec(`return [...document.querySelectorAll('.winctl__btn')].map((b) => b.getBoundingClientRect().right);`);
  assert.equal(right.length, 3);
  for (const edge of right) assert.ok(edge <= 960, `a window button ends at ${edge}`);
});

test("the list is one tab stop after the sidebar, with its keys", async () => {
  await program.exec("document.querySelector('.side-item:not(.side-item--current)') && [...document.querySelectorAll('.side-item')].find((b) => b.textContent.startsWith('All games')).click(); return null;");
  await waitFor(() => program.exec("return document.querySelector('[role=\"grid\"]') !== null;"), { what: "the list" });
  await program.exec("document.querySelector('input[aria-label=\"Search your library\"]').focus(); return null;");
  let presses = 0;
  while (!(await focusedIn('[role="grid"]')) && presses < 12) {
    await press("Tab");
    presses++;
  }
  // Add game, the update pill, the check button, the sidebar, the two layout buttons, the list.
  assert.ok(presses <= 7, `${presses} presses of Tab to reach the list`);
  const selectedIndex = () => program.exec("return document.querySelector('.tr[aria-selected=\"true\"]')?.getAttribute('aria-rowindex');");
  await press("End");
  await waitFor(async () => (await selectedIndex()) === "31", { what: "the last row to be selected" });
  await press("Home");
  await waitFor(async () => (await selectedIndex()) === "2", { what: "the first row to be selected" });
});

test("the add dialog holds Tab and gives the focus back on Escape", async () => {
  await program.exec("[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Add game').focus(); return null;");
  await press("Enter");
  await waitFor(() => program.exec("return document.querySelector('[role=\"dialog\"]') !== null;"), { what: "the add dialog" });
  for (let i = 0; i < 6; i++) {
    await press("Tab");
    assert.ok(await focusedIn('[role="dialog"]'), `Tab ${i + 1} stays in the dialog`);
  }
  for (let i = 0; i < 6; i++) {
    await press("Tab", { shift: true });
    assert.ok(await focusedIn('[role="dialog"]'), `Shift+Tab ${i + 1} stays in the dialog`);
  }
  await press("Escape");
  await waitFor(() => program.exec("return document.querySelector('[role=\"dialog\"]') === null;"), { what: "the dialog to close" });
  assert.equal(await program.exec("return document.activeElement.textContent.trim();"), "Add game");
});
