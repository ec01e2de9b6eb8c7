#!/usr/bin/env node
// Started by WebKitWebDriver in place of the program: runs the program with the driver's
// arguments and environment, and records its pid, standard error and exit status in
// $VESKARO_E2E_RECORD so that the tests can look at how it ended.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

const record = process.env.VESKARO_E2E_RECORD;

// The tests poll for these files and read them as soon as they exist, so each is written under
// another name and then renamed: it appears whole or not at all.
function writeRecord(name, text) {
  const file = path.join(record, name);
  fs.writeFileSync(`${file}.part`, text);
  fs.renameSync(`${file}.part`, file);
}

// A test that names a slow folder gets the program's reads from it slowed (e2e/slow_disk.c): the
// program alone, not the driver. The sanitizers' runtime then no longer comes first, which they
// are told to allow.
const env = { ...process.env };
if (env.VESKARO_E2E_SLOW_DIR) {
  env.LD_PRELOAD = env.VESKARO_E2E_SLOW_DISK;
  env.ASAN_OPTIONS = [env.ASAN_OPTIONS, "verify_asan_link_order=0"].filter(Boolean).join(":");
}

const child = spawn(process.env.VESKARO_E2E_BIN, process.argv.slice(2), { env, stdio: ["ignore", "inherit", "pipe"] });
writeRecord("pid", String(child.pid));
const stderr = fs.createWriteStream(path.join(record, "stderr"));
child.stderr.on("data", (chunk) => {
  stderr.write(chunk);
  process.stderr.write(chunk);
});
for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) process.on(signal, () => child.kill(signal));
child.on("exit", (code, signal) => {
  stderr.end(() => {
    writeRecord("exit", JSON.stringify({ code, signal }));
    process.exit(code ?? 1);
  });
});
