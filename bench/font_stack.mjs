#!/usr/bin/env node
// What the interface's font stacks cost WebKitGTK here: the first layout of a page that sets text
// in every size and weight the stylesheet uses, once in the stacks as the stylesheet writes them
// (--font-ui, --font-mono), once in the families fontconfig gives for sans-serif and monospace,
// which is what those stacks come to on a machine without the fonts they name first. Each run is
// a fresh web process, so no font is known yet, as at the program's start; the two run in turns.
//
//   node bench/font_stack.mjs [--runs N]
//
// Needs bench_page_title (build/bench, or BENCH_BUILD), fc-match and a display (an Xvfb is
// started when DISPLAY is unset). No goal: it tells how much of the first list's layout is the
// search for the families a stack names and this machine lacks.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { option, root, startDisplay } from "./cli.mjs";

const runs = Number(option("--runs", 7));
const build = path.resolve(process.env.BENCH_BUILD ?? path.join(root, "build", "bench"));
const host = path.join(build, "bench", "bench_page_title");

const css = fs.readFileSync(path.join(root, "web", "src", "styles.css"), "utf8");
const stack = (token) => css.match(new RegExp(`${token}:\\s*([^;]+);`))[1].trim();
const stacks = { ui: stack("--font-ui"), mono: stack("--font-mono") };
const numbers = (pattern) => [...css.matchAll(pattern)].map((m) => Number(m[1]));
const sizes = [...new Set([...numbers(/font-size:\s*(\d+(?:\.\d+)?)px/g), ...numbers(/--fs-[a-z]+:\s*(\d+(?:\.\d+)?)px/g)])].sort((a, b) => a - b);
const weights = [...new Set([400, ...numbers(/font-weight:\s*(\d+);/g)])].sort((a, b) => a - b);

const installed = (generic) => {
  const run = spawnSync("fc-match", ["-f", "%{family[0]}", generic], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`fc-match failed: ${run.stderr}`);
  return `"${run.stdout.trim()}"`;
};
const installedFamilies = { ui: installed("sans-serif"), mono: installed("monospace") };

// The text stays out of the layout until the page has loaded; then it is shown and laid out once.
function page(families) {
  const lines = [];
  for (const family of Object.values(families))
    for (const size of sizes)
      for (const weight of weights)
        lines.push(`<p style='font: ${weight} ${size}px ${family.replaceAll("'", "&#39;")}'>Seeded game 12 · Seed studio · 1.0</p>`);
  return `<!doctype html><html><head><meta charset="utf-8"></head><body><div id="text" hidden>${lines.join("")}</div>
<script>
addEventListener("load", () => requestAnimationFrame(() => setTimeout(() => {
  const started = performance.now();
  document.getElementById("text").hidden = false;
  document.body.getBoundingClientRect();
  document.title = "layout " + (performance.now() - started).toFixed(1);
})));
</script></body></html>`;
}

const xvfb = await startDisplay(900, 100);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "veskaro-fonts-"));

function layoutMs(file) {
  const run = spawnSync(host, [file], { encoding: "utf8", timeout: 60000, env: { ...process.env, NO_AT_BRIDGE: "1" } });
  const ms = run.stdout.match(/^layout ([\d.]+)$/m);
  if (!ms) throw new Error(`${file}: no layout time (${run.stderr || run.error})`);
  return Number(ms[1]);
}

try {
  const asWritten = path.join(work, "as-written.html");
  const resolved = path.join(work, "installed.html");
  fs.writeFileSync(asWritten, page(stacks));
  fs.writeFileSync(resolved, page(installedFamilies));
  const times = { asWritten: [], resolved: [] };
  for (let run = 0; run < runs; run++) {
    const order = run % 2 === 0 ? ["asWritten", "resolved"] : ["resolved", "asWritten"];
    for (const side of order) times[side].push(layoutMs(side === "asWritten" ? asWritten : resolved));
  }
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const ratios = times.asWritten.map((t, i) => t / times.resolved[i]);
  const spread = (xs) => `min ${Math.min(...xs).toFixed(2)} median ${median(xs).toFixed(2)} max ${Math.max(...xs).toFixed(2)}`;
  const descriptions = 2 * sizes.length * weights.length;
  console.log(`first layout of ${descriptions} font descriptions (sizes ${sizes.join(", ")} px; weights ${weights.join(", ")}), ${runs} runs in turns:`);
  console.log(`  stacks as written:  median ${median(times.asWritten)} ms (runs: ${times.asWritten.join(", ")})`);
  console.log(`    ${stacks.ui}`);
  console.log(`    ${stacks.mono}`);
  console.log(`  installed families (${installedFamilies.ui}, ${installedFamilies.mono}): median ${median(times.resolved)} ms (runs: ${times.resolved.join(", ")})`);
  console.log(`  ratio pair by pair: ${spread(ratios)}; per description, the stacks add ${((median(times.asWritten) - median(times.resolved)) / descriptions).toFixed(2)} ms`);
} finally {
  fs.rmSync(work, { recursive: true, force: true });
  xvfb?.kill();
}
