// A burst of writes from the page: 10,000 set_rating calls at once on 2,000 games.
// Run by hand (node --test e2e/flood.mjs, with the VESKARO_E2E_* variables the end-to-end tests
// get): in the sanitizer build beside the other end-to-end tests it does not yet finish in time.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { startProgram, waitFor } from "./harness.mjs";

const GAMES = 2000;
const CALLS = 10000;

function residentBytes(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
  return Number(/VmRSS:\s+(\d+) kB/.exec(status)[1]) * 1024;
}

// The rows the page draws, as "title=rating" (0 when unrated).
const SHOWN_RATINGS = `return Array.from(document.querySelectorAll(".tbody .tr")).map((row) => {
  const title = row.querySelector(".col-title__name")?.textContent;
  const stars = row.querySelector(".mini-stars")?.getAttribute("aria-label") ?? "Rated 0 of 5";
  return title + "=" + /Rated (\\d)/.exec(stars)[1];
});`;

test("10,000 writes at once are all answered and the page and the program keep up", { timeout: 170000 }, async () => {
  // In the sanitizer build, freed memory waits in AddressSanitizer's quarantine (256 MiB by
  // default) before it is reused; keep that small so that the size measured is the program's own.
  const asan = [process.env.ASAN_OPTIONS, "quarantine_size_mb=16"].filter(Boolean).join(":");
  const program = await startProgram({ seed: GAMES, env: { ASAN_OPTIONS: asan } });
  try {
    // Seeded games are not installed: they show in "All games", not in "Up Next".
    const showAll = `const item = Array.from(document.querySelectorAll(".sidebar button"))
      .find((b) => b.querySelector(".side-item__label")?.textContent === "All games");
    item?.click();
    return Boolean(item);`;
    await waitFor(() => program.exec(showAll), { what: "the list of all games" });
    await waitFor(async () => (await program.exec(SHOWN_RATINGS)).length > 0, { what: "the library's rows" });
    await program.request("POST", `/session/${program.session}/timeouts`, { script: 150000 });
    await sleep(3000);
    const pid = program.pid();
    const idle = residentBytes(pid);
    let peak = idle;
    const sampler = setInterval(() => {
      try {
        peak = Math.max(peak, residentBytes(pid));
      } catch {}
    }, 100);

    // Call i rates game (i mod 2000) + 1 with ((id + round) mod 5) + 1: the last round decides.
    const outcome = await program.execAsync(
      `const [games, calls, done] = arguments;
       const pending = [];
       for (let i = 0; i < calls; i++) {
         const id = (i % games) + 1;
         const rating = ((id + Math.floor(i / games)) % 5) + 1;
         pending.push(window.veskaroHost.invoke("set_rating", { id, rating }).then(() => "ok", (error) => String(error)));
       }
       Promise.all(pending).then((answers) => done({
         answered: answers.length,
         failures: answers.filter((a) => a !== "ok").slice(0, 3),
         lastAnswerAt: Date.now(),
       }));`,
      [GAMES, CALLS],
    );
    assert.equal(outcome.answered, CALLS);
    assert.deepEqual(outcome.failures, []);

    const rounds = CALLS / GAMES;
    const expected = (row) => {
      const id = Number(/Seeded game (\d+)/.exec(row)[1]);
      return `Seeded game ${id}=${((id + rounds - 1) % 5) + 1}`;
    };
    let shown = [];
    await waitFor(
      async () => {
        shown = await program.exec(SHOWN_RATINGS);
        return shown.length > 0 && shown.every((row) => row === expected(row));
      },
      { timeout: 10000, interval: 50, what: `the final ratings on the page (showing ${shown.slice(0, 3)})` },
    );
    const late = Date.now() - outcome.lastAnswerAt;
    clearInterval(sampler);
    assert.ok(late <= 2000, `the page showed the final state ${late} ms after the last answer`);
    assert.ok(peak < 2 * idle, `the program grew from ${idle >> 20} MiB to ${peak >> 20} MiB`);
    const output = fs.readFileSync(path.join(program.folders.record, "stderr"), "utf8");
    assert.doesNotMatch(output, /Gtk-CRITICAL/);
  } finally {
    await program.close();
  }
});
