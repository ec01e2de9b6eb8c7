// Answers that come late: a forum search that stalls past the client's limit is answered with the
// time-out, round after round with other commands between, and the program keeps running and
// answering.
//
// WebKit lends each message a JavaScript context that it drops after ten idle seconds and replaces
// on the next message. Each round's late answer comes after that drop and after a newer message:
// the case in which holding on to the message's context crashed the program, mostly by the third
// round.
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { startProgram, waitFor } from "./harness.mjs";

// The client's limit in this run: past WebKit's ten idle seconds, with room for a command between.
const limit = 18000;
const rounds = 4;
let forum;
let base;
let program;
const stalled = new Set();

function listing(search) {
  if (search !== "riverbend") return [];
  return [{ threadId: 7301, title: "Riverbend", creator: "Maker", version: "0.3", cover: "", ts: 1700000000, prefixes: [7] }];
}

before(async () => {
  // "copper sky" stalls: the forum never answers it.
  forum = http.createServer((request, response) => {
    const url = new URL(request.url, base);
    if (url.pathname !== "/sam/latest_alpha/latest_data.php") {
      response.writeHead(404).end();
      return;
    }
    const search = url.searchParams.get("search");
    if (search === "copper sky") {
      stalled.add(response);
      return;
    }
    response.writeHead(200, { "content-type": "application/json" });
    response.end(JSON.stringify({ status: "ok", msg: { data: listing(search) } }));
  });
  await new Promise((resolve) => forum.listen(0, "127.0.0.1", resolve));
  base = `http://127.0.0.1:${forum.address().port}`;
  program = await startProgram({ env: { VESKARO_FORUM_URL: base, VESKARO_FORUM_TIMEOUT_MS: String(limit) } });
  await waitFor(() => program.exec("return document.readyState === 'complete';"), { what: "the page" });
});

after(async () => {
  await program?.close();
  for (const response of stalled) response.destroy();
  forum?.close();
});

// A failed step says first whether the program ended, and how.
async function step(what) {
  try {
    return await what();
  } catch (error) {
    const exit = path.join(program.folders.record, "exit");
    await waitFor(() => fs.existsSync(exit), { timeout: 3000 }).catch(() => {});
    if (fs.existsSync(exit)) assert.fail(`the program ended: ${fs.readFileSync(exit, "utf8")}`);
    throw error;
  }
}

// Sends a command without waiting for it; `answer(key)` reads its answer once it has come.
const send = (key, name, args) =>
  step(() =>
    program.exec(
      `window.lateAnswers ??= {};
       const key = arguments[0];
       window.veskaroHost.invoke(arguments[1], arguments[2]).then(
         (ok) => { window.lateAnswers[key] = { ok }; },
         (error) => { window.lateAnswers[key] = { error }; });
       return null;`,
      [key, name, args],
    ),
  );

const answer = (key, timeout) =>
  step(() => waitFor(() => program.exec("return (window.lateAnswers ?? {})[arguments[0]] ?? null;", [key]), { timeout, what: key }));

const invoke = (name, args) => step(() => program.invoke(name, args));

test("searches answered after the client's limit leave the program running and answering", async () => {
  for (let round = 0; round < rounds; round++) {
    // The second search waits for the first, which the forum never answers.
    await send(`copper ${round}`, "search_games", { query: "copper sky" });
    await sleep(5000);
    await send(`riverbend ${round}`, "search_games", { query: "riverbend" });
    // Past WebKit's ten idle seconds, and before the first search times out: a newer message.
    await sleep(11000);
    assert.equal(typeof (await invoke("check_state")).ok, "object");

    const late = await answer(`copper ${round}`, limit + 15000);
    assert.match(late.error ?? "", /^couldn't reach F95zone \(.*timed out/i, JSON.stringify(late));
    const found = await answer(`riverbend ${round}`, 15000);
    assert.equal(found.ok?.[0]?.entry?.title, "Riverbend", JSON.stringify(found));
    assert.deepEqual(await invoke("search_games", { query: "nothing here" }), { ok: [] });
  }
  // The last late answer's context is released too by now: the program still answers.
  await sleep(1000);
  assert.equal(typeof (await invoke("check_state")).ok, "object");
  assert.equal(fs.existsSync(path.join(program.folders.record, "exit")), false);
});
