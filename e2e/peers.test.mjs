// Bad peers: a page that sends absurdly deep arguments, and local clients that connect to the
// single-instance socket and stall. The program must stay up and keep answering.
import assert from "node:assert/strict";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { runDirect, startProgram, waitFor } from "./harness.mjs";

let program;

before(async () => {
  program = await startProgram({ seed: 2 });
  await waitFor(() => program.exec("return document.readyState === 'complete';"), { what: "the page" });
});

after(async () => {
  await program?.close();
});

// Posts a raw command message, past the page's JSON.stringify: the host parses the text itself.
// Its answer comes back as the text of the reply's error.
function postRaw(text) {
  return program.execAsync(
    `const done = arguments[1];
     window.webkit.messageHandlers.veskaro.postMessage(arguments[0]).then((value) => done({ resolved: value }), (reply) => done(JSON.parse(reply.message)));`,
    [text],
  );
}

test("arguments nested 56,000 levels deep are refused and the program goes on", async () => {
  const deep = "[".repeat(56000) + "1" + "]".repeat(56000);
  for (const name of ["set_rating", "no_such_command"]) {
    const answer = await postRaw(`{"name":"${name}","args":{"id":${deep},"rating":1}}`);
    assert.deepEqual(answer, { error: `invalid arguments for command ${name}: nested deeper than 256 levels` });
  }
  // Through the page's own bridge object too, as a page script would send them.
  const invoked = await program.execAsync(`
    const done = arguments[0];
    let value = 1;
    for (let i = 0; i < 56000; i++) value = [value];
    window.veskaroHost.invoke("set_rating", { id: value, rating: 1 }).then((ok) => done({ ok }), (error) => done({ error: String(error) }));
  `);
  assert.equal(typeof invoked.error, "string");
  const info = await program.invoke("app_info");
  assert.ok(info.ok, JSON.stringify(info));
});

// Resolves once the socket is connected; the test then writes to it or leaves it idle.
function connectTo(socketPath) {
  return new Promise((resolve, reject) => {
    const socket = net.createConnection(socketPath, () => resolve(socket));
    socket.on("error", reject);
  });
}

const closed = (socket) => new Promise((resolve) => socket.once("close", resolve));

test("stalled clients of the single-instance socket freeze nothing, and a real second start is answered", async () => {
  // The running program listens on an abstract socket named after its data folder's lock file.
  const lock = fs.statSync(path.join(program.folders.data, "instance.lock"), { bigint: true });
  const socketPath = `\0com.drovanel.veskaro/${process.getuid()}/${lock.dev}-${lock.ino}`;
  const idle = await Promise.all(Array.from({ length: 8 }, () => connectTo(socketPath)));
  const trickling = await connectTo(socketPath);
  const message = JSON.stringify({ arguments: ["veskaro"], cwd: "/" }) + "\n";
  let sent = 0;
  const trickle = setInterval(() => {
    if (sent < message.length && !trickling.destroyed) trickling.write(message[sent++]);
  }, 1500);
  const ends = [...idle, trickling].map(closed);
  try {
    // The window answers at once throughout, while the clients wait for their deadlines.
    const started = Date.now();
    const second = runDirect([], program.env, 20000);
    while (Date.now() - started < 3000) {
      const late = sleep(1000).then(() => "no answer within a second");
      const answer = await Promise.race([program.invoke("app_info"), late]);
      assert.ok(answer.ok, JSON.stringify(answer));
    }
    // It gives up with exit code 1 unless answered within its five seconds of patience.
    const run = await second;
    assert.equal(run.code, 0, run.stderr);
    // Every stalled client is cut off at its deadline, the slow one too.
    await Promise.race([Promise.all(ends), new Promise((_, reject) => setTimeout(() => reject(new Error("clients left open")), 5000))]);
  } finally {
    clearInterval(trickle);
    for (const socket of [...idle, trickling]) socket.destroy();
  }
});

test("a second start on the same data folder meets the running program whatever its environment", async () => {
  const { XDG_RUNTIME_DIR, ...withoutRuntime } = program.env;
  const elsewhere = path.join(program.folders.root, "elsewhere");
  const starts = [
    { ...withoutRuntime },
    { ...withoutRuntime, XDG_DATA_HOME: elsewhere, XDG_RUNTIME_DIR: elsewhere, HOME: elsewhere },
  ];
  fs.mkdirSync(elsewhere, { recursive: true });
  for (const env of starts) {
    const run = await runDirect(["--background"], env);
    assert.equal(run.code, 0, run.stderr);
  }
  assert.ok((await program.invoke("app_info")).ok);
});
