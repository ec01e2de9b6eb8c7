// Adding a game by link and checking it for updates against a fake forum on 127.0.0.1.
import assert from "node:assert/strict";
import http from "node:http";
import { after, before, test } from "node:test";

import { startProgram, waitFor } from "./harness.mjs";

const id = 4242;
let version = "1.0";
let forum;
let base;
let program;

// The smallest PNG: a 1×1 transparent pixel.
const png = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==", "base64");

function answer(response, type, body) {
  response.writeHead(200, { "content-type": type });
  response.end(body);
}

before(async () => {
  forum = http.createServer((request, response) => {
    const url = new URL(request.url, base);
    if (url.pathname === "/sam/latest_alpha/latest_data.php") {
      const entry = { threadId: id, title: "E2E Game", creator: "Maker", version, cover: `${base}/cover/${id}`, ts: 1700000000, prefixes: [7] };
      answer(response, "application/json", JSON.stringify({ status: "ok", msg: { data: [entry] } }));
    } else if (url.pathname === "/sam/checker.php") {
      answer(response, "application/json", JSON.stringify({ status: "ok", msg: { [id]: version } }));
    } else if (url.pathname === `/cover/${id}`) {
      answer(response, "image/png", png);
    } else {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => forum.listen(0, "127.0.0.1", resolve));
  base = `http://127.0.0.1:${forum.address().port}`;
  program = await startProgram({ env: { VESKARO_FORUM_URL: base } });
  await waitFor(() => program.exec("return document.readyState === 'complete';"), { what: "the page" });
  await program.execAsync(
    `const done = arguments[0];
     window.checkEvents = [];
     Promise.all(["check:progress", "library:changed", "check:done"].map((name) =>
       window.veskaroHost.listen(name, (payload) => window.checkEvents.push([name, payload]))))
       .then(() => done(null));`,
  );
});

after(async () => {
  await program?.close();
  forum?.close();
});

const events = () => program.exec("return window.checkEvents;");
const checksDone = async () => (await events()).filter(([name]) => name === "check:done");

test("a game added by link is found updated by check_now", async () => {
  // The schedule's first check comes 4 seconds after start; with an empty library it asks nothing.
  // On a slow machine it can end before the page listens, so its end is read from the check's state.
  await waitFor(
    async () => {
      const state = (await program.invoke("check_state")).ok;
      return !state.running && state.lastChecked !== null;
    },
    { what: "the first scheduled check" },
  );
  await program.exec("window.checkEvents = []; return null;");

  const added = await program.invoke("add_game", { input: `https://f95zone.to/threads/e2e-game.${id}/` });
  assert.equal(added.ok?.added, true, JSON.stringify(added));
  assert.deepEqual(added.ok.card.standing, { kind: "notInstalled" });
  assert.match(added.ok.card.cover, new RegExp(`/covers/${id}\\.png$`));
  assert.ok((await program.invoke("mark_installed", { id })).ok === null);

  version = "1.1";
  await program.exec("window.checkEvents = []; return null;");
  assert.deepEqual(await program.invoke("check_now"), { ok: null });
  await waitFor(async () => (await checksDone()).length === 1, { what: "check:done" });
  const seen = await events();
  assert.deepEqual(seen.slice(0, 3), [
    ["check:progress", { done: 0, total: 1 }],
    ["check:progress", { done: 0, total: 1 }],
    ["library:changed", null],
  ]);
  const [, done] = seen[3];
  assert.deepEqual(done.updates, ["E2E Game 1.1"]);
  assert.equal(done.error, null);
  assert.ok(done.checkedAt > 1700000000);

  const cards = (await program.invoke("library")).ok;
  const card = cards.find((c) => c.id === id);
  assert.deepEqual(card.standing, { kind: "updateAvailable", installed: "1.0", latest: "1.1" });
  assert.deepEqual((await program.invoke("check_state")).ok, { running: false, lastChecked: done.checkedAt });
});
