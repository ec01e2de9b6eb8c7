// Quitting ends the program with exit code 0 within two seconds, whatever is under way.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { startCheckerImport, startProgram, waitFor } from "./harness.mjs";

const QUIT_LIMIT_MS = 2000;

// A server that takes every request and never answers it: a forum or release site gone slow.
let stalled;
let stalledBase;
const seen = [];
const held = new Set();

// Saves on a slow disk: what lies here reads at 20 MiB a second in the program (e2e/slow_disk.c).
let slowDisk;

before(async () => {
  slowDisk = fs.mkdtempSync(path.join(os.tmpdir(), "veskaro-e2e-slow-"));
  stalled = http.createServer((request, response) => {
    seen.push(new URL(request.url, stalledBase).pathname);
    held.add(response);
  });
  await new Promise((resolve) => stalled.listen(0, "127.0.0.1", resolve));
  stalledBase = `http://127.0.0.1:${stalled.address().port}`;
});

after(() => {
  fs.rmSync(slowDisk, { recursive: true, force: true });
  for (const response of held) response.destroy();
  stalled.closeAllConnections();
  stalled.close();
});

// Whether the stalled server got a request for the path since `from`.
const sawSince = (from) => (pathname) => () => seen.slice(from).includes(pathname);

// Fires a command without waiting for its answer.
const fire = (program, name, args = {}) =>
  program.exec("window.veskaroHost.invoke(arguments[0], arguments[1]).catch(() => {}); return null;", [name, args]);

function windowTitles(program) {
  try {
    return execFileSync("xwininfo", ["-root", "-tree"], { env: program.env, encoding: "utf8" });
  } catch {
    return "";
  }
}

// A game folder whose launcher keeps running until it is killed.
function gameFolder(root) {
  const folder = path.join(root, "Long Game");
  fs.mkdirSync(folder, { recursive: true });
  const launcher = path.join(folder, "LongGame.sh");
  fs.writeFileSync(launcher, `#!/bin/sh\necho $$ > "${path.join(root, "game.pid")}"\nexec sleep 600\n`);
  fs.chmodSync(launcher, 0o755);
  return folder;
}

const SAVE_SIZE = 200 << 20;

// An RPG Maker MV game laid out at the top of its folder, with three saves of 200 MiB each (holes
// that take no room): 30 s of reading on the slow disk.
function bigSavesGame(root) {
  const folder = path.join(root, "Big Saves");
  fs.mkdirSync(path.join(folder, "js"), { recursive: true });
  fs.mkdirSync(path.join(folder, "save"));
  fs.writeFileSync(path.join(folder, "js", "rpg_core.js"), "core");
  fs.writeFileSync(path.join(folder, "index.html"), "<html>");
  fs.writeFileSync(path.join(folder, "Game.exe"), "exe");
  for (const n of [1, 2, 3]) fs.writeFileSync(path.join(folder, "save", `file${n}.rpgsave`), "");
  for (const n of [1, 2, 3]) fs.truncateSync(path.join(folder, "save", `file${n}.rpgsave`), SAVE_SIZE);
  return folder;
}

// The files under a folder, with their sizes, relative to it.
function filesUnder(folder) {
  if (!fs.existsSync(folder)) return [];
  return fs
    .readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => path.relative(folder, path.join(entry.parentPath ?? entry.path, entry.name)));
}

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

const situations = [
  {
    what: "a check waiting on a slow forum",
    seed: 3,
    async start(program, saw) {
      await waitFor(saw("/sam/checker.php"), { what: "the check's request" });
    },
  },
  {
    what: "twenty task commands queued behind a slow forum",
    async start(program, saw) {
      for (let i = 0; i < 20; ++i) await fire(program, "search_games", { query: `game ${i}` });
      await waitFor(saw("/sam/latest_alpha/latest_data.php"), { what: "the first search" });
    },
  },
  {
    what: "an open folder picker",
    async start(program, saw) {
      await fire(program, "scan_folder", {});
      await waitFor(() => windowTitles(program).includes("Where are your games?"), { what: "the picker" });
    },
  },
  {
    what: "an F95Checker import of 20,000 games",
    async start(program) {
      await startCheckerImport(program, 20000);
    },
  },
  {
    what: "a self-update check waiting on its release feed",
    env: () => ({ VESKARO_UPDATE_URL: `${stalledBase}/feed.json` }),
    async start(program, saw) {
      await fire(program, "check_for_update");
      await waitFor(saw("/feed.json"), { what: "the feed request" });
    },
  },
  {
    what: "a browser-link client that sends nothing",
    link: true,
    async start(program) {
      const socket = net.connect(program.linkPort, "127.0.0.1");
      await new Promise((resolve, reject) => socket.once("connect", resolve).once("error", reject));
      return () => socket.destroy();
    },
  },
  {
    what: "a backup of 600 MiB of saves on a disk that reads 20 MiB a second",
    seed: 1,
    env: () => ({ VESKARO_E2E_SLOW_DIR: slowDisk }),
    async start(program) {
      const game = bigSavesGame(fs.mkdtempSync(path.join(slowDisk, "game-")));
      const placed = await program.invoke("set_game_folder", { id: 1, path: game, update: false });
      assert.ok(placed.ok, JSON.stringify(placed));
      await fire(program, "back_up_now", { id: 1 });
      const backups = path.join(program.folders.data, "vault", "1");
      const copied = () => filesUnder(backups).reduce((sum, file) => sum + fs.statSync(path.join(backups, file)).size, 0);
      // Under way, and far from done: the disk is as slow as it should be.
      await waitFor(() => copied() > 0, { what: "the backup to copy" });
      await sleep(500);
      assert.ok(copied() < 50 << 20, `${copied()} bytes copied within half a second: the disk isn't slow`);
      return () => {
        // The unfinished backup went with the program; the saves are as they were.
        assert.deepEqual(filesUnder(backups), []);
        for (const n of [1, 2, 3]) assert.equal(fs.statSync(path.join(game, "save", `file${n}.rpgsave`)).size, SAVE_SIZE);
      };
    },
  },
  {
    what: "a game being watched",
    seed: 1,
    async start(program, saw) {
      const folder = gameFolder(program.folders.root);
      const placed = await program.invoke("set_game_folder", { id: 1, path: folder, update: false });
      assert.ok(placed.ok, JSON.stringify(placed));
      const played = await program.invoke("play", { id: 1 });
      assert.ok(played.ok !== undefined, JSON.stringify(played));
      const pidFile = path.join(program.folders.root, "game.pid");
      await waitFor(() => fs.existsSync(pidFile) && fs.readFileSync(pidFile, "utf8").trim() !== "", { what: "the game" });
      const game = Number(fs.readFileSync(pidFile, "utf8"));
      return () => {
        // The game is the user's: quitting leaves it running.
        assert.ok(alive(game), "the game was ended with the program");
        process.kill(game, "SIGKILL");
      };
    },
  },
];

for (const situation of situations) {
  test(`quit ends the program within two seconds during ${situation.what}`, async () => {
    const env = { VESKARO_FORUM_URL: stalledBase, ...(situation.env?.() ?? {}) };
    const from = seen.length;
    const program = await startProgram({ seed: situation.seed ?? 0, link: situation.link ?? false, env });
    let cleanUp;
    try {
      await waitFor(() => program.exec("return document.readyState === 'complete';"), { what: "the page" });
      cleanUp = await situation.start(program, sawSince(from));
      const asked = Date.now();
      await fire(program, "quit").catch(() => {});
      assert.deepEqual(await program.exited(), { code: 0, signal: null });
      const took = fs.statSync(path.join(program.folders.record, "exit")).mtimeMs - asked;
      assert.ok(took <= QUIT_LIMIT_MS, `the program took ${Math.round(took)} ms to end`);
      cleanUp?.();
    } finally {
      await program.close();
    }
  });
}

test("closing the window without a tray host ends the program within two seconds during a slow check", async () => {
  const from = seen.length;
  const program = await startProgram({ seed: 3, trayHost: false, env: { VESKARO_FORUM_URL: stalledBase } });
  try {
    await waitFor(() => program.exec("return document.readyState === 'complete';"), { what: "the page" });
    await waitFor(sawSince(from)("/sam/checker.php"), { what: "the check's request" });
    const asked = Date.now();
    await program.exec("window.veskaroHost.window.close(); return null;").catch(() => {});
    assert.deepEqual(await program.exited(), { code: 0, signal: null });
    const took = fs.statSync(path.join(program.folders.record, "exit")).mtimeMs - asked;
    assert.ok(took <= QUIT_LIMIT_MS, `the program took ${Math.round(took)} ms to end`);
  } finally {
    await program.close();
  }
});
