// A library whose stored text holds bytes that are no UTF-8 (an old or hand-edited library) still
// lists every game through the real bridge, with U+FFFD in place of the bad bytes.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { after, before, test } from "node:test";

import { makeFolders, seedLibrary, startProgram, waitFor } from "./harness.mjs";

let program;

before(async () => {
  const folders = makeFolders();
  seedLibrary(folders, 3);
  const damage = spawnSync(process.env.VESKARO_E2E_SEED, [folders.library, "0", "damaged-text"], { encoding: "utf8" });
  assert.equal(damage.status, 0, damage.stderr);
  program = await startProgram({ folders });
});

after(async () => {
  await program?.close();
});

test("every game is listed, the bad bytes replaced", async () => {
  const library = await program.invoke("library");
  assert.ok(library.ok, `library failed: ${library.error}`);
  const byId = new Map(library.ok.map((card) => [card.id, card]));
  assert.deepEqual([...byId.keys()].sort(), [1, 2, 3]);
  const damaged = byId.get(1);
  assert.equal(damaged.title, "Broken\uFFFD title");
  assert.equal(damaged.developer, "\uFFFD Studio");
  assert.equal(damaged.notes, "Note\uFFFD\uFFFD\uFFFD");
  assert.deepEqual(damaged.labels, ["label\uFFFD"]);
  assert.equal(byId.get(2).title, "Seeded game 2");
});

test("the page shows every game", async () => {
  await waitFor(
    () =>
      program.exec(`[...document.querySelectorAll("button")].find((b) => b.textContent.startsWith("All games"))?.click();
        const text = document.body.innerText;
        return text.includes("Broken\\uFFFD title") && text.includes("Seeded game 2") && text.includes("Seeded game 3");`),
    { what: "the three games on the page" },
  );
});
