// The program left alone for a minute keeps running and answering (in the sanitizer build too,
// where a false report from inside the web engine once ended it after about half a minute).
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { startProgram, waitFor } from "./harness.mjs";

test("an idle program is still running and answering after a minute", async () => {
  const program = await startProgram({ seed: 20 });
  try {
    await waitFor(() => program.exec("return document.readyState === 'complete';"), { what: "the page" });
    const end = Date.now() + 60000;
    while (Date.now() < end) {
      await sleep(2000);
      assert.equal(fs.existsSync(path.join(program.folders.record, "exit")), false, "the program ended while idle");
    }
    const info = await program.invoke("app_info");
    assert.ok(info.ok, JSON.stringify(info));
    assert.doesNotMatch(fs.readFileSync(path.join(program.folders.record, "stderr"), "utf8"), /runtime error|Sanitizer/);
  } finally {
    await program.close();
  }
});
