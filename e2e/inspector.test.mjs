// The inspector in the real window: a rating and notes given there are kept by the library
// and come back after the page reloads.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startProgram, waitFor } from "./harness.mjs";

let program;

before(async () => {
  program = await startProgram({ seed: 2 });
});

after(async () => {
  await program?.close();
});

// WebDriver's own element commands, so that clicks and typing reach the page as a user's do.
// A selector starting with "//" is an XPath, any other a CSS selector.
async function element(selector) {
  const using = selector.startsWith("//") ? "xpath" : "css selector";
  const found = await program.request("POST", `/session/${program.session}/element`, { using, value: selector });
  return Object.values(found)[0];
}

async function click(selector) {
  const id = await waitFor(() => element(selector).catch(() => null), { what: selector });
  await program.request("POST", `/session/${program.session}/element/${id}/click`, {});
}

async function type(css, text) {
  const id = await element(css);
  await program.request("POST", `/session/${program.session}/element/${id}/value`, { text });
}

const exists = (css) => program.exec("return document.querySelector(arguments[0]) !== null;", [css]);

// Seeded games are not installed, so they show under All games rather than Up Next.
async function showGameOne() {
  await waitFor(() => exists(".sidebar"), { what: "the page" });
  await click("//button[contains(@class, 'side-item')][.//span[text()='All games']]");
  await waitFor(() => exists('.tr[data-game="1"]'), { what: "game 1's row" });
  await click('.tr[data-game="1"] .col-title');
  await waitFor(() => exists('.inspector[data-game="1"]'), { what: "game 1's inspector" });
}

async function gameOne() {
  const library = await program.invoke("library");
  return library.ok.find((card) => card.id === 1);
}

test("a rating and notes given in the inspector are kept after a reload", async () => {
  await showGameOne();
  assert.equal(await program.exec("return document.querySelector('.main__title').textContent;"), "All games");

  await click('.inspector [aria-label="Rate 4 of 5"]');
  await waitFor(() => exists('.inspector [role="group"][aria-label="Rated 4 of 5"]'), { what: "the rating to show" });

  await click(".inspector .notes__field");
  await type(".inspector .notes__field", "Take the harbour route first.");
  // Leaving the field saves it.
  await click(".inspector__title");
  await waitFor(async () => (await gameOne()).notes === "Take the harbour route first.", { what: "the notes to be saved" });
  assert.equal((await gameOne()).rating, 4);

  await program.request("POST", `/session/${program.session}/refresh`, {});
  await showGameOne();
  await waitFor(() => exists('.inspector [role="group"][aria-label="Rated 4 of 5"]'), { what: "the rating after the reload" });
  const notes = await program.exec("return document.querySelector('.inspector .notes__field').value;");
  assert.equal(notes, "Take the harbour route first.");
});
