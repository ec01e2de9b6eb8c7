// Closing to the tray and a second start.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { runDirect, startProgram, waitFor } from "./harness.mjs";

const notice = "Veskaro is still running";
let program;

before(async () => {
  program = await startProgram();
  await waitFor(async () => (await program.visibility()) === "visible", { what: "the window" });
});

after(async () => {
  await program?.close();
});

const closeFromPage = () => program.exec("window.veskaroHost.window.close(); return null;");
const hidden = () => waitFor(async () => (await program.visibility()) === "hidden", { what: "the window to hide" });
const shown = () => waitFor(async () => (await program.visibility()) === "visible", { what: "the window to show" });

test("closing hides the window and the notice comes only once; a second start shows it and exits 0", async () => {
  await closeFromPage();
  await hidden();
  await waitFor(() => program.notifications(notice).length === 1, { what: "the notice" });
  assert.deepEqual(program.notifications(notice), ["It keeps checking F95zone and tells you when games update. Quit from the tray icon."]);

  const second = await runDirect(["--background"], program.env);
  assert.equal(second.code, 0, second.stderr);
  await shown();

  await closeFromPage();
  await hidden();
  // The notice is decided in order with the commands and shown from the main loop before a later
  // command's answer comes back: once this answer is in, a second notice would have been seen.
  await program.invoke("library");
  assert.equal(program.notifications(notice).length, 1);

  const again = await runDirect([], program.env);
  assert.equal(again.code, 0, again.stderr);
  await shown();
  assert.equal((await program.invoke("app_info")).ok.dataDir, program.folders.data, "the first program still answers");
});
