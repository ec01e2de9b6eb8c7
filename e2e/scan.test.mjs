// Scanning a folder of games against a fake forum on 127.0.0.1, adding the picks, and the cards
// that come of them.
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { after, before, test } from "node:test";

import { makeFolders, startProgram, waitFor } from "./harness.mjs";

// The smallest PNG: a 1×1 transparent pixel.
const png = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==", "base64");

const summer = 5101;
const night = 5102;
let forum;
let base;
let program;
let games;
const searches = [];
// Searches for these texts get no answer until `releaseStalls`.
const stalling = new Set();
const stalled = [];
function releaseStalls() {
  stalling.clear();
  for (const { search, response } of stalled.splice(0)) {
    response.writeHead(200, { "content-type": "application/json" });
    response.end(JSON.stringify({ status: "ok", msg: { data: listing(search) } }));
  }
}

// The forum's listing for a search text; anything else it does not know.
function listing(search) {
  const entry = (threadId, title, version) => ({
    threadId, title, creator: "Maker", version, cover: `${base}/cover/${threadId}`, ts: 1700000000, prefixes: [7],
  });
  if (search === "summer memories") return [entry(summer, "Summer Memories [Maker]", "0.5")];
  if (search === "night shift") return [entry(night, "Night Shift Nurses", "1.2")];
  return [];
}

function makeGame(folder, files) {
  for (const file of files) {
    const filePath = path.join(games, folder, file);
    fs.mkdirSync(path.dirname(filePath), { recursive: true });
    fs.writeFileSync(filePath, "x");
  }
}

before(async () => {
  forum = http.createServer((request, response) => {
    const url = new URL(request.url, base);
    if (url.pathname === "/sam/latest_alpha/latest_data.php") {
      const search = url.searchParams.get("search");
      searches.push(search);
      if (stalling.has(search)) {
        stalled.push({ search, response });
        return;
      }
      response.writeHead(200, { "content-type": "application/json" });
      response.end(JSON.stringify({ status: "ok", msg: { data: listing(search) } }));
    } else if (url.pathname.startsWith("/cover/")) {
      response.writeHead(200, { "content-type": "image/png" });
      response.end(png);
    } else {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => forum.listen(0, "127.0.0.1", resolve));
  base = `http://127.0.0.1:${forum.address().port}`;

  const folders = makeFolders();
  games = path.join(folders.root, "My Games");
  makeGame("Summer Memories-0.5", ["SummerMemories.exe", "renpy/common.rpy", "game/script.rpy"]);
  makeGame("Night Shift v1.2", ["NightShift.exe"]);
  makeGame("Readme Only", ["notes.txt"]);

  program = await startProgram({ folders, env: { VESKARO_FORUM_URL: base } });
  await waitFor(() => program.exec("return document.readyState === 'complete';"), { what: "the page" });
  await program.execAsync(
    `const done = arguments[0];
     window.scanEvents = [];
     Promise.all(["scan:progress", "library:changed"].map((name) =>
       window.veskaroHost.listen(name, (payload) => window.scanEvents.push([name, payload]))))
       .then(() => done(null));`,
  );
});

after(async () => {
  releaseStalls();
  await program?.close();
  forum?.close();
});

const events = () => program.exec("return window.scanEvents;");

// A command's answer as the page received it, written out in the page: the driver's own
// transport does not keep the order of an object's keys.
async function invokeAsText(name, args) {
  const text = await program.execAsync(
    `const done = arguments[2];
     window.veskaroHost.invoke(arguments[0], arguments[1]).then((ok) => done(JSON.stringify({ ok })), (error) => done(JSON.stringify({ error })));`,
    [name, args],
  );
  return JSON.parse(text);
}
const cardOf = (cards, id) => cards.find((card) => card.id === id);

test("a scanned folder's games are looked up, added with their folders and shown with covers", async () => {
  const scanned = await invokeAsText("scan_folder", { path: games });
  assert.ok(scanned.ok, JSON.stringify(scanned));
  const result = scanned.ok;
  assert.deepEqual(Object.keys(result), ["dir", "found", "known", "skipped", "error", "stopped"]);
  assert.equal(result.dir, games);
  assert.deepEqual(result.skipped, ["Readme Only"]);
  assert.equal(result.known, 0);
  assert.equal(result.error, null);
  assert.equal(result.stopped, false);
  assert.deepEqual(result.found.map((row) => row.name), ["Night Shift v1.2", "Summer Memories-0.5"]);
  const [nightRow, summerRow] = result.found;
  assert.deepEqual(Object.keys(nightRow), ["folder", "name", "engine", "version", "guess", "hit", "sure", "owner"]);
  assert.equal(summerRow.folder, path.join(games, "Summer Memories-0.5"));
  assert.equal(summerRow.engine, "renPy");
  assert.equal(summerRow.version, "0.5");
  assert.equal(summerRow.guess, "Summer Memories");
  assert.equal(summerRow.hit.entry.threadId, summer);
  assert.equal(summerRow.hit.inLibrary, false);
  assert.equal(summerRow.sure, true);
  assert.equal(summerRow.owner, null);
  // A title that only begins with the folder's name is offered, but not as sure.
  assert.equal(nightRow.hit.entry.threadId, night);
  assert.equal(nightRow.sure, false);
  // Each distinct text is asked once.
  assert.ok(searches.includes("summer memories") && searches.includes("night shift"), JSON.stringify(searches));
  assert.equal(new Set(searches).size, searches.length, JSON.stringify(searches));
  assert.deepEqual(
    (await events()).filter(([name]) => name === "scan:progress"),
    [
      ["scan:progress", { done: 0, total: 0, name: "" }],
      ["scan:progress", { done: 0, total: 2, name: "Night Shift v1.2" }],
      ["scan:progress", { done: 1, total: 2, name: "Summer Memories-0.5" }],
      ["scan:progress", { done: 2, total: 2, name: "" }],
    ],
  );
  assert.deepEqual((await program.invoke("library")).ok, [], "a scan writes nothing");

  await program.exec("window.scanEvents = []; return null;");
  const picks = result.found.map((row) => ({ folder: row.folder, entry: row.hit.entry }));
  const added = await program.invoke("add_scanned", { picks });
  assert.deepEqual(added, { ok: { added: 2, placed: 0, failed: [] } });

  // The cards carry their folders at once, and their covers once the background task got them.
  const cards = await waitFor(
    async () => {
      const library = (await program.invoke("library")).ok;
      return library.length === 2 && library.every((card) => card.cover) && library;
    },
    { what: "both covers" },
  );
  for (const [id, row] of [[summer, summerRow], [night, nightRow]]) {
    const card = cardOf(cards, id);
    assert.equal(card.folder, row.folder);
    assert.match(card.cover, new RegExp(`/covers/${id}\\.png$`));
    assert.notEqual(card.standing.kind, "notInstalled", JSON.stringify(card.standing));
  }
  assert.equal(cardOf(cards, summer).localEngine, "renPy");
  // Once from the command, once after the last of the covers (the scheduled check may add more).
  await waitFor(async () => (await events()).filter(([name]) => name === "library:changed").length >= 2, {
    what: "the cover notice",
  });

  // Scanned again, both folders are known now.
  const again = (await program.invoke("scan_folder", { path: games })).ok;
  assert.equal(again.known, 2);
  assert.deepEqual(again.found, []);
});

test("a Stop while the forum sits on a look-up ends the scan within a second, and the forum still answers later", async () => {
  makeGame("Copper Sky", ["CopperSky.exe"]);
  makeGame("Riverbend", ["Riverbend.exe"]);
  stalling.add("copper sky");
  searches.length = 0;
  // Started in the page and not awaited there: the driver runs one script at a time.
  await program.exec(
    `window.scanDone = null;
     window.veskaroHost.invoke("scan_folder", { path: arguments[0] })
       .then((ok) => ({ ok }), (error) => ({ error }))
       .then((answer) => { window.scanDone = { at: Date.now(), answer }; });
     return null;`,
    [games],
  );
  await waitFor(() => stalled.length > 0, { what: "the stalled search" });
  await program.exec(`window.stopAt = Date.now(); window.veskaroHost.invoke("scan_stop"); return null;`);
  const done = await waitFor(() => program.exec("return window.scanDone && { ...window.scanDone, stopAt: window.stopAt };"), {
    what: "the scan's answer",
    timeout: 10000,
  });
  assert.ok(done.answer.ok, JSON.stringify(done.answer));
  assert.ok(done.at - done.stopAt < 1000, `answered ${done.at - done.stopAt} ms after the Stop`);
  const result = done.answer.ok;
  assert.equal(result.error, null);
  assert.equal(result.stopped, true);
  assert.deepEqual(result.found.map((row) => [row.name, row.hit]), [["Copper Sky", null], ["Riverbend", null]]);
  assert.deepEqual(searches, ["copper sky"]);

  // Once the forum answers the request left in flight, the next search goes through.
  releaseStalls();
  const found = await program.invoke("search_games", { query: "night shift" });
  assert.ok(found.ok, JSON.stringify(found));
  assert.deepEqual(searches, ["copper sky", "night shift"]);
});
