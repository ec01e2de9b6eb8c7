// Runs the real program under WebKitWebDriver with its own data, XDG, runtime folders and a
// private session bus, and talks to the page over plain W3C WebDriver.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

const here = path.dirname(new URL(import.meta.url).pathname);
export const programPath = process.env.VESKARO_E2E_BIN;
const seedPath = process.env.VESKARO_E2E_SEED;
const driverPath = process.env.VESKARO_E2E_DRIVER || "WebKitWebDriver";

// A test file that cannot run here ends before its tests with this line, which ctest reports
// as skipped (e2e/CMakeLists.txt), never as passed. Under CI (CI set, as .ci/run does) every file
// must run: what would skip it there is a broken set-up, and the file fails instead.
function skipFile(reason) {
  if (!["", "0", "false"].includes(process.env.CI ?? "")) {
    console.error(`this test file must run under CI, but cannot: ${reason}`);
    process.exit(1);
  }
  console.log(`VESKARO_E2E_SKIPPED: ${reason}`);
  process.exit(0);
}

// The window tests need a display; without one they are skipped (failed under CI), never passed.
if (!process.env.DISPLAY) skipFile("no display (DISPLAY is not set)");

// For the tests that move the real pointer: skips the file when the display has no XTest.
export function requireXTest() {
  const probe = spawnSync(process.env.VESKARO_E2E_POINTER, ["--probe"], { encoding: "utf8" });
  if (probe.status === 77) skipFile(probe.stderr.trim());
  if (probe.status !== 0) throw new Error(`the XTest probe failed: ${probe.stderr || probe.error}`);
}

export async function waitFor(check, { timeout = 30000, interval = 100, what = "a condition" } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(interval);
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

// Fresh folders for one run of the program.
export function makeFolders() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "veskaro-e2e-"));
  const folders = {
    root,
    dataHome: path.join(root, "data-home"),
    configHome: path.join(root, "config-home"),
    runtime: path.join(root, "runtime"),
    data: path.join(root, "veskaro-data"),
    record: path.join(root, "record"),
  };
  for (const key of ["dataHome", "configHome", "runtime", "record"]) fs.mkdirSync(folders[key], { recursive: true });
  fs.chmodSync(folders.runtime, 0o700);
  folders.appFolder = path.join(folders.dataHome, "com.drovanel.veskaro");
  folders.library = path.join(folders.data, "library.sqlite3");
  return folders;
}

// Seeds `count` games. The browser link is switched off unless `link` is set; `options` are the
// seeding tool's other options (see e2e/seed_library.cpp).
export function seedLibrary(folders, count, { link = false, options = [] } = {}) {
  fs.mkdirSync(folders.data, { recursive: true });
  const args = [folders.library, String(count), ...options];
  if (!link) args.push("link-off");
  const run = spawnSync(seedPath, args, { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`seeding failed: ${run.stderr}`);
}

// A private session bus with a notification service that records every notification shown, and
// a panel that shows tray icons unless `trayHost` is false.
async function startBus(root, trayHost = true) {
  const daemon = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], { stdio: ["ignore", "pipe", "inherit"] });
  let address = "";
  daemon.stdout.on("data", (chunk) => (address += chunk));
  await waitFor(() => address.includes("\n"), { what: "the session bus" });
  address = address.trim();
  const service = spawn(process.env.VESKARO_E2E_NOTIFICATIONS, [], {
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address, ...(trayHost ? {} : { VESKARO_E2E_NO_TRAY_HOST: "1" }) },
    stdio: ["ignore", "pipe", "inherit"],
  });
  let log = "";
  service.stdout.on("data", (chunk) => (log += chunk));
  await waitFor(() => log.startsWith("ready\n"), { what: "the notification service" });
  const notifications = () => log.split("\n").slice(1).filter(Boolean).map((line) => line.split("\t"));
  return { address, notifications, stop: () => [service, daemon].forEach((p) => p.kill("SIGKILL")) };
}

export function programEnv(folders, bus, extra = {}) {
  const env = {
    ...process.env,
    XDG_DATA_HOME: folders.dataHome,
    XDG_CONFIG_HOME: folders.configHome,
    XDG_RUNTIME_DIR: folders.runtime,
    XDG_CACHE_HOME: path.join(folders.root, "cache-home"),
    VESKARO_DATA_DIR: folders.data,
    VESKARO_E2E_RECORD: folders.record,
    NO_AT_BRIDGE: "1",
    // The update check never reaches the real forum: a closed loopback port unless a test serves one.
    VESKARO_FORUM_URL: "http://127.0.0.1:9",
    ...extra,
  };
  if (bus) env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  delete env.VESKARO_ROOTS_DIR;
  return env;
}

// Starts the program directly (no driver), e.g. a second start: the child, its standard error so
// far, and a promise of its exit status and output once it has ended.
export function spawnDirect(args, env) {
  const child = spawn(programPath, args, { env, stdio: ["ignore", "pipe", "pipe"] });
  let stdout = "";
  let stderr = "";
  child.stdout.on("data", (chunk) => (stdout += chunk));
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const ended = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal, stdout, stderr })));
  return { child, ended, stderr: () => stderr };
}

// Runs the program directly to its end; answers its exit status and output.
export function runDirect(args, env, timeout = 30000) {
  const { child, ended } = spawnDirect(args, env);
  const timer = setTimeout(() => child.kill("SIGKILL"), timeout);
  return ended.finally(() => clearTimeout(timer));
}

// Writes an F95Checker library of `count` games with a picture each into `folder`; answers the
// database's path (see e2e/seed_checker.cpp).
function seedChecker(folder, count) {
  fs.mkdirSync(folder, { recursive: true });
  const database = path.join(folder, "db.sqlite3");
  const run = spawnSync(process.env.VESKARO_E2E_CHECKER, [database, String(count)], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`writing the F95Checker library failed: ${run.stderr}`);
  return database;
}

// Fires the import of an F95Checker library of `count` games and answers once it has begun to
// merge them, with a function that counts the covers it has copied: one per game, as it goes.
export async function startCheckerImport(program, count) {
  const database = seedChecker(path.join(program.folders.root, "f95checker"), count);
  const covers = path.join(program.folders.data, "covers");
  const copied = () => (fs.existsSync(covers) ? fs.readdirSync(covers).filter((name) => name.endsWith(".png")).length : 0);
  await program.exec("window.veskaroHost.invoke('f95checker_import', arguments[0]).catch(() => {}); return null;", [{ path: database }]);
  await waitFor(() => copied() > 0, { timeout: 60000, interval: 10, what: "the import" });
  return copied;
}

// The top-level windows titled `title` that the processes `pids` show on the display of `env`:
// [{id, pid, viewable}].
export function programWindows(env, pids, title = "Veskaro") {
  const x = (tool, args) => spawnSync(tool, args, { env, encoding: "utf8" }).stdout ?? "";
  const tree = x("xwininfo", ["-root", "-tree"]);
  const ids = [...tree.matchAll(/^\s*(0x[0-9a-f]+) "([^"]*)":/gm)].filter((match) => match[2] === title).map((match) => match[1]);
  return ids
    .map((id) => ({
      id,
      pid: Number(/= (\d+)/.exec(x("xprop", ["-id", id, "_NET_WM_PID"]))?.[1]),
      viewable: x("xwininfo", ["-id", id]).includes("Map State: IsViewable"),
    }))
    .filter((window) => pids.includes(window.pid));
}

// The title of the small window a start shows while it waits for a program that is closing.
export const WAITING_TITLE = "Waiting for Veskaro";
// What such a start says on standard error.
export const WAITING_LINE = "Waiting for Veskaro to close…";

// The viewable waiting windows of the processes `pids`.
export const waitingWindows = (env, pids) => programWindows(env, pids, WAITING_TITLE).filter((window) => window.viewable);

// After the first program (`first`, its pid) has ended: one program runs, with its window, and it
// is the second start's (`second`, from spawnDirect); no waiting window is left. Ends the second
// start.
export async function expectTheSecondStartRuns(program, first, second) {
  const shown = () => programWindows(program.env, [first, second.child.pid]).filter((window) => window.viewable);
  await waitFor(() => second.child.exitCode !== null || shown().length > 0, { what: "the second start's window" });
  if (second.child.exitCode !== null) assert.fail(`the second start ended: ${JSON.stringify(await second.ended)}`);
  assert.deepEqual(shown().map((window) => window.pid), [second.child.pid]);
  assert.deepEqual(waitingWindows(program.env, [second.child.pid]), []);
  second.child.kill("SIGTERM");
  const end = await second.ended;
  assert.deepEqual([end.code, end.signal], [0, null], end.stderr);
}

// Starts the program with an RPG Maker MV game whose one save, 250 MiB of holes, is backed up,
// and fires the restore of that backup, which reads it at 20 MiB a second (e2e/slow_disk.c).
// Answers {program, save} once the restore writes.
export async function startLongRestore() {
  const folders = makeFolders();
  const vault = path.join(folders.data, "vault");
  const program = await startProgram({ seed: 1, folders, env: { VESKARO_E2E_SLOW_DIR: vault } });
  try {
    await waitFor(async () => (await program.visibility()) === "visible", { what: "the window" });
    const game = path.join(folders.root, "Big Save");
    for (const folder of ["js", "save"]) fs.mkdirSync(path.join(game, folder), { recursive: true });
    fs.writeFileSync(path.join(game, "js", "rpg_core.js"), "core");
    fs.writeFileSync(path.join(game, "Game.exe"), "exe");
    const save = path.join(game, "save", "file1.rpgsave");
    fs.writeFileSync(save, "");
    fs.truncateSync(save, 250 << 20);
    assert.ok((await program.invoke("set_game_folder", { id: 1, path: game, update: false })).ok);
    const backup = await program.invoke("back_up_now", { id: 1 });
    assert.ok(backup.ok, JSON.stringify(backup));
    await program.exec("window.veskaroHost.invoke('restore_backup', arguments[0]).catch(() => {}); return null;", [
      { id: 1, backupId: backup.ok.id },
    ]);
    // Writing: the restored save's copy lies beside it under a name of its own.
    await waitFor(() => fs.readdirSync(path.join(game, "save")).length > 1, { what: "the restore to write" });
    return { program, save };
  } catch (error) {
    await program.close();
    throw error;
  }
}

class Program {
  constructor(folders, bus, driver, port, env) {
    Object.assign(this, { folders, bus, driver, port, env });
  }

  async request(method, route, body) {
    const response = await fetch(`http://127.0.0.1:${this.port}${route}`, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`${method} ${route}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  }

  async open(args) {
    const capabilities = {
      alwaysMatch: { "webkitgtk:browserOptions": { binary: path.join(here, "launch.mjs"), args: ["--automation", ...args] } },
    };
    const session = await this.request("POST", "/session", { capabilities });
    this.session = session.sessionId;
  }

  // Runs a script in the page; the last argument is a callback that ends it.
  execAsync(script, args = []) {
    return this.request("POST", `/session/${this.session}/execute/async`, { script, args });
  }

  exec(script, args = []) {
    return this.request("POST", `/session/${this.session}/execute/sync`, { script, args });
  }

  // A command through the bridge: {ok: answer} or {error: message text}.
  invoke(name, args = {}) {
    return this.execAsync(
      `const done = arguments[2];
       window.veskaroHost.invoke(arguments[0], arguments[1]).then((ok) => done({ ok }), (error) => done({ error }));`,
      [name, args],
    );
  }

  visibility() {
    return this.exec("return document.visibilityState;");
  }

  // The notifications shown so far with this title: their bodies.
  notifications(title) {
    return this.bus.notifications().filter(([summary]) => summary === title).map(([, body]) => body);
  }

  pid() {
    const file = path.join(this.folders.record, "pid");
    return fs.existsSync(file) ? Number(fs.readFileSync(file, "utf8")) : undefined;
  }

  // How the program ended, once it has: {code, signal}.
  async exited(timeout = 30000) {
    const file = path.join(this.folders.record, "exit");
    await waitFor(() => fs.existsSync(file), { timeout, what: "the program to end" });
    return JSON.parse(fs.readFileSync(file, "utf8"));
  }

  async close() {
    if (this.session) await this.request("DELETE", `/session/${this.session}`).catch(() => {});
    const pid = this.pid();
    if (pid && !fs.existsSync(path.join(this.folders.record, "exit"))) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {}
    }
    this.driver.kill("SIGKILL");
    this.bus?.stop();
    removeFolders(this.folders);
  }
}

// Removes a run's folders. The web view's helper processes may still be writing their caches for a
// moment after the program ends, so removal retries, and a folder left behind never fails a test.
export function removeFolders(folders) {
  try {
    fs.rmSync(folders.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  } catch (error) {
    console.warn(`left ${folders.root} behind: ${error.message}`);
  }
}

// Starts the program through the driver. Options: args (besides --automation), seed (games to
// seed), link (leave the browser link on, on a free port of its own: `program.linkPort`; off by
// default), seedOptions (the seeding tool's other options), folders (to reuse), env (extra
// variables), trayHost (false: the desktop shows no tray).
export async function startProgram({ args = [], seed = 0, link = false, seedOptions = [], folders = makeFolders(), env: extra = {}, trayHost = true } = {}) {
  if (seed > 0 || !link || seedOptions.length > 0) seedLibrary(folders, seed, { link, options: seedOptions });
  const bus = await startBus(folders.root, trayHost);
  const linkPort = link ? await freePort() : null;
  const env = programEnv(folders, bus, linkPort === null ? extra : { VESKARO_LINK_PORT: String(linkPort), ...extra });
  const port = await freePort();
  const driver = spawn(driverPath, [`--port=${port}`], { env, stdio: ["ignore", "ignore", "inherit"] });
  const program = new Program(folders, bus, driver, port, env);
  program.linkPort = linkPort;
  try {
    await waitFor(
      async () => {
        try {
          return (await program.request("GET", "/status")).ready;
        } catch {
          return false;
        }
      },
      { what: "WebKitWebDriver" },
    );
    await program.open(args);
    // The session can begin before the page has loaded; commands go through its host bridge.
    await waitFor(() => program.exec("return typeof window.veskaroHost?.invoke === 'function';"), { what: "the page's host bridge" });
  } catch (error) {
    await program.close();
    throw error;
  }
  return program;
}
