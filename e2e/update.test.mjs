// Self-update end to end: the real program against a fake release feed on this computer, with a
// key pair made for the run by Debian's minisign tool.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { test } from "node:test";

import { makeFolders, startProgram, waitFor } from "./harness.mjs";

function minisign(args) {
  const run = spawnSync("minisign", args, { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`minisign ${args.join(" ")} failed: ${run.stderr}`);
}

// A release 1.1.0 whose installer is a script that writes `marker`, signed for that version.
function makeRelease(root, marker) {
  const pub = path.join(root, "key.pub");
  const sec = path.join(root, "key.sec");
  minisign(["-G", "-W", "-p", pub, "-s", sec]);
  let script = `#!/bin/sh\necho installed > '${marker}'\n`;
  while (script.length < 1500) script += "# padding so that the download comes in several chunks\n";
  const installer = path.join(root, "installer.sh");
  fs.writeFileSync(installer, script);
  minisign(["-S", "-s", sec, "-m", installer, "-t", "version:1.1.0"]);
  return {
    keyLine: fs.readFileSync(pub, "utf8").split("\n")[1],
    installer: Buffer.from(script),
    signature: fs.readFileSync(`${installer}.minisig`).toString("base64"),
  };
}

function startFeed(release) {
  const server = http.createServer((request, response) => {
    const base = `http://127.0.0.1:${server.address().port}`;
    if (request.url === "/latest.json") {
      const download = { url: `${base}/installer`, signature: release.signature };
      const feed = { version: "1.1.0", notes: "Faster checks", pub_date: "2026-12-01T10:00:00Z", platforms: { "linux-x86_64": download, "linux-aarch64": download } };
      response.writeHead(200, { "content-type": "application/json" });
      response.end(JSON.stringify(feed));
    } else if (request.url === "/installer") {
      response.writeHead(200, { "content-type": "application/octet-stream", "content-length": release.installer.length });
      // Sent in pieces with pauses, so the program sees its progress grow.
      let offset = 0;
      const next = () => {
        if (offset >= release.installer.length) return response.end();
        response.write(release.installer.subarray(offset, offset + 300));
        offset += 300;
        setTimeout(next, 20);
      };
      next();
    } else {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

test("check_for_update downloads a signed update; restart_to_update starts it and exits 0", async () => {
  const folders = makeFolders();
  const marker = path.join(folders.root, "marker");
  const tmp = path.join(folders.root, "tmp");
  fs.mkdirSync(tmp);
  const release = makeRelease(folders.root, marker);
  const feed = await startFeed(release);
  const program = await startProgram({
    folders,
    env: {
      VESKARO_UPDATE_URL: `http://127.0.0.1:${feed.address().port}/latest.json`,
      VESKARO_UPDATE_KEY: release.keyLine,
      TMPDIR: tmp,
    },
  });
  try {
    await waitFor(() => program.exec("return document.readyState === 'complete';"), { what: "the page" });
    await program.execAsync(
      `const done = arguments[0];
       window.__updates = [];
       window.veskaroHost.listen("app:update", (status) => window.__updates.push(status)).then(() => done(null));`,
    );

    const before = await program.invoke("update_status");
    assert.deepEqual(before.ok, { phase: { state: "idle" }, current: "1.0.0", auto: true, checkedAt: null });

    const checked = await program.invoke("check_for_update");
    assert.deepEqual(checked.ok.phase, { state: "ready", version: "1.1.0", notes: "Faster checks" });
    assert.equal(typeof checked.ok.checkedAt, "number");

    const phases = (await program.exec("return window.__updates;")).map((status) => status.phase);
    assert.deepEqual(phases[0], { state: "checking" });
    assert.deepEqual(phases[1], { state: "downloading", version: "1.1.0", percent: null });
    assert.deepEqual(phases.at(-1), { state: "ready", version: "1.1.0", notes: "Faster checks" });
    const percents = phases.slice(2, -1).map((phase) => phase.percent);
    assert.ok(percents.length >= 2, `progress was shown: ${JSON.stringify(percents)}`);
    assert.deepEqual([...percents].sort((a, b) => a - b), percents, "the percent only grows");
    assert.equal(percents.at(-1), 100);

    await program.exec("window.veskaroHost.invoke('restart_to_update', {}); return null;").catch(() => {});
    assert.deepEqual(await program.exited(), { code: 0, signal: null });
    await waitFor(() => fs.existsSync(marker), { what: "the installer to run" });
    assert.equal(fs.readFileSync(marker, "utf8"), "installed\n");
    // The program ended through its normal quit, which saves the window's state.
    assert.ok(fs.existsSync(path.join(folders.appFolder, ".window-state.json")));
  } finally {
    feed.close();
    await program.close();
  }
});
