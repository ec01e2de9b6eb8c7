// The page in the real window: it loads, answers commands, hears events and loads only
// allowed files.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { startProgram, waitFor } from "./harness.mjs";

let program;

before(async () => {
  program = await startProgram({ seed: 2 });
});

after(async () => {
  await program?.close();
});

test("the embedded page loads with the host bridge", async () => {
  await waitFor(() => program.exec("return (document.getElementById('root')?.childElementCount ?? 0) > 0;"), {
    what: "the page to render",
  });
  const page = await program.exec(`return {
    url: location.href,
    title: document.title,
    host: typeof window.veskaroHost === "object",
    root: document.getElementById("root")?.childElementCount ?? 0,
  };`);
  assert.equal(page.url, "veskaro://app/");
  assert.equal(page.title, "Veskaro");
  assert.equal(page.host, true);
  assert.ok(page.root > 0, "the page rendered into #root");
  assert.equal(await program.visibility(), "visible");
});

test("app_info and library answer from the page", async () => {
  const info = await program.invoke("app_info");
  assert.equal(info.ok.dataDir, program.folders.data);
  const library = await program.invoke("library");
  assert.deepEqual(
    library.ok.map((card) => card.id).sort(),
    [1, 2],
  );
  assert.equal(library.ok[0].standing.kind, "notInstalled");
});

test("the library read as a compressed body is the library a message answers; nothing else is read so", async () => {
  const read = await program.execAsync(
    `const done = arguments[0];
     const byMessage = window.webkit.messageHandlers.veskaro
       .postMessage(JSON.stringify({ name: "library", args: {} }))
       .then((value) => ({ resolved: value }), (reply) => JSON.parse(reply.message).ok);
     const byBody = window.veskaroHost.invoke("library");
     const type = fetch("veskaro://app/answers/library").then((r) => [r.status, r.headers.get("content-type")]);
     const others = Promise.all(["app_info", "library/", "Library"].map((name) => fetch("veskaro://app/answers/" + name).then((r) => r.status)));
     Promise.all([byMessage, byBody, type, others]).then(done, (error) => done({ error: String(error) }));`,
  );
  assert.equal(read.error, undefined);
  const [byMessage, byBody, type, others] = read;
  assert.deepEqual(type, [200, "application/gzip"]);
  assert.equal(byBody.length, 2);
  assert.deepEqual(byBody, byMessage);
  assert.deepEqual(others, [404, 404, 404]);
});

test("a malformed or refused command rejects with the message text", async () => {
  const unknown = await program.invoke("no_such_command");
  assert.equal(typeof unknown.error, "string");
  const negative = await program.invoke("mark_installed", { id: -1, version: null });
  assert.equal(typeof negative.error, "string");
  for (const message of [42, "not json", JSON.stringify({ args: {} })]) {
    const raw = await program.execAsync(
      `const done = arguments[1];
       window.webkit.messageHandlers.veskaro.postMessage(arguments[0]).then((value) => done({ resolved: value }), (reply) => done(JSON.parse(reply.message)));`,
      [message],
    );
    assert.deepEqual(raw, { error: "The command message was malformed." });
  }
});

test("marking a seeded game installed sends library:changed with its new card and changes its standing", async () => {
  const outcome = await program.execAsync(`
    const done = arguments[0];
    const heard = [];
    window.veskaroHost.listen("library:changed", (payload) => heard.push(payload)).then(async (unlisten) => {
      const answer = await window.veskaroHost.invoke("mark_installed", { id: 1, version: null });
      const end = Date.now() + 5000;
      while (!heard.some((payload) => payload !== null) && Date.now() < end) await new Promise((r) => setTimeout(r, 20));
      unlisten();
      const library = await window.veskaroHost.invoke("library", {});
      done({ answer, heard, card: library.find((card) => card.id === 1) });
    }, (error) => done({ error: String(error) }));
  `);
  assert.equal(outcome.answer, null);
  // The schedule's first check, seconds after start, may announce a change of its own, with no card.
  assert.deepEqual(outcome.heard.filter((payload) => payload !== null), [{ game: outcome.card }]);
  assert.deepEqual(outcome.card.standing, { kind: "newToPlay", version: "1.0" });
});

test("the file route serves covers and refuses files outside covers and thumbs", async () => {
  const cover = path.join(program.folders.data, "covers", "1.png");
  fs.writeFileSync(cover, Buffer.from("89504e470d0a1a0a", "hex"));
  fs.writeFileSync(path.join(program.folders.data, "secret.txt"), "not for the page");
  fs.symlinkSync(path.join(program.folders.data, "secret.txt"), path.join(program.folders.data, "covers", "2.png"));
  const statuses = await program.execAsync(
    `const done = arguments[1];
     Promise.all(arguments[0].map((p) => fetch(window.veskaroHost.convertFileSrc(p)).then(
       async (r) => [r.status, r.headers.get("content-type"), (await r.arrayBuffer()).byteLength],
       (e) => ["failed", String(e)]))).then(done);`,
    [[cover, path.join(program.folders.data, "secret.txt"), path.join(program.folders.data, "covers", "2.png"), program.folders.library, "/etc/passwd", path.join(program.folders.data, "covers", "..", "secret.txt")]],
  );
  assert.deepEqual(statuses[0], [200, "image/png", 8]);
  for (const refused of statuses.slice(1)) assert.equal(refused[0], 403, JSON.stringify(refused));
});

test("page files carry the content-security policy and navigation away is refused", async () => {
  const headers = await program.execAsync(
    `const done = arguments[0];
     fetch("/index.html").then((r) => done({ status: r.status, csp: r.headers.get("content-security-policy") }));`,
  );
  assert.equal(headers.status, 200);
  assert.match(headers.csp, /default-src 'self'/);
  assert.match(headers.csp, /connect-src 'self'/);
  // The navigation starts on a zero-delay timer set before the one below, so its policy question
  // reaches the host ahead of the command sent after it: once that command is answered, the host
  // has decided. A navigation let through would be loading then, and the driver waits for a
  // loading page before it runs its next script.
  const stayed = await program.execAsync(
    `const done = arguments[0];
     location.href = "https://example.invalid/";
     setTimeout(() => window.veskaroHost.invoke("app_info", {}).then(() => done(location.href), (e) => done(String(e))), 0);`,
  );
  assert.equal(stayed, "veskaro://app/");
  assert.equal(await program.exec("return location.href;"), "veskaro://app/");
});
