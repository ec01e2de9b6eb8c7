// Self-update end to end: the real program against a fake release feed on this computer, with a
// key pair made for the run by Debian's minisign tool.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { makeFolders, startProgram, waitFor } from "./harness.mjs";
import { makeRelease, startFeed } from "./release_feed.mjs";

test("check_for_update downloads a signed update; restart_to_update starts it and exits 0", async () => {
  const folders = makeFolders();
  const marker = path.join(folders.root, "marker");
  const tmp = path.join(folders.root, "tmp");
  fs.mkdirSync(tmp);
  const release = makeRelease(folders.root, marker);
  const feed = await startFeed(release);
  // Automatic looks are off: the schedule's first one, seconds after start, would race this test's own.
  const program = await startProgram({
    folders,
    seedOptions: ["update-auto-off"],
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
    assert.deepEqual(before.ok, { phase: { state: "idle" }, current: "1.0.0", auto: false, checkedAt: null });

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
