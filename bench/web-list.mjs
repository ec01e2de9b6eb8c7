// How quickly the page draws a library of 5,000 games, switches lists, sorts and filters it.
//
//   cd web && npm run build && node ../bench/web-list.mjs [games] [runs] [--dist FOLDER]
//
// Serves web/dist on 127.0.0.1, injects a stand-in for the desktop host whose `library`
// answers the generated games, and measures in the page itself, as medians of the runs:
//   - from the moment `library` is answered to the first frame with the list drawn (goal 80 ms);
//   - from a click on "All games" to the first frame showing that list (goal 100 ms);
//   - from a click on a column header to the first frame with the list sorted (goal 100 ms);
//   - from a key press in the search field to the first frame with the filtered list (goal 100 ms).

import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { extname, join, normalize } from "node:path";

import { option, root } from "./cli.mjs";

const require = createRequire(join(root, "web", "package.json"));
const { chromium } = require("playwright-core");

// Another build of the page (--dist) can be measured in turns with this one.
const DIST = normalize(option("--dist", join(root, "web", "dist")));
const GAMES = Number(process.argv[2] ?? 5000);
const RUNS = Number(process.argv[3] ?? 5);
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml", ".woff2": "font/woff2" };

const KINDS = [
  { kind: "newToPlay", version: "1.0" },
  { kind: "updateAvailable", installed: "0.9", latest: "1.0" },
  { kind: "caughtUp", version: "1.0" },
  { kind: "notInstalled" },
  { kind: "completed" },
  { kind: "abandoned" },
];
const ENGINES = ["renPy", "rpgMaker", "unity", "unreal", "html", "godot", "wolfRpg", "java", "qsp", "flash", "other"];
const WORDS = ["Amber", "Lantern", "Crown", "Harbor", "Ferry", "Thaw", "Orchard", "Glass", "Velvet", "Salt", "Night", "Road"];

function library(n) {
  const games = [];
  for (let i = 0; i < n; i++) {
    const id = 100000 + i;
    games.push({
      id,
      title: `${WORDS[i % 12]} ${WORDS[(i * 7) % 12]} ${i}`,
      developer: `Studio ${i % 97}`,
      engine: ENGINES[i % ENGINES.length],
      latestVersion: `0.${i % 30}.${i % 7}`,
      devStatus: ["ongoing", "onHold", "completed", "abandoned"][i % 4],
      threadUpdated: new Date(Date.UTC(2024, 0, 1) + (i % 900) * 86400000).toISOString().slice(0, 10),
      cover: null,
      standing: KINDS[i % KINDS.length],
      folder: i % 3 ? `/games/${i}` : null,
      launch: null,
      localEngine: null,
      playtimeSecs: (i % 50) * 600,
      lastPlayed: i % 4 ? 1_700_000_000 + i : null,
      running: false,
      notes: "",
      rating: i % 6,
      labels: i % 10 === 0 ? ["Favourites"] : [],
      muted: false,
    });
  }
  return games;
}

// Runs in the page before its own script: a host whose `library` answers the games and
// notes when it did, and probes that note when the list is first drawn.
function install(games) {
  const marks = (window.__marks = {});
  const afterPaint = (name) => requestAnimationFrame(() => setTimeout(() => (marks[name] = performance.now()), 0));
  window.veskaroHost = {
    invoke(name) {
      if (name === "library") {
        // Answer once the page has settled, as a real library read takes a while; the
        // span measured is then the list's own work, not the page's first load.
        return new Promise((resolve) =>
          setTimeout(() => {
            marks.answered = performance.now();
            resolve(games);
          }, 700),
        );
      }
      if (name === "check_state") return Promise.resolve({ running: false, lastChecked: null });
      return Promise.resolve(null);
    },
    listen: () => Promise.resolve(() => {}),
    convertFileSrc: (p) => p,
    window: {
      isMaximized: () => false,
      minimize() {},
      toggleMaximize() {},
      close() {},
      startDragging() {},
      onResized: () => () => {},
      onFocusChanged: () => () => {},
    },
    onDragDrop: () => () => {},
  };
  new MutationObserver((_, observer) => {
    if (document.querySelector(".tbody .tr")) {
      observer.disconnect();
      marks.listedDom = performance.now();
      afterPaint("listed");
    }
  }).observe(document, { childList: true, subtree: true });
}

const server = createServer(async (req, res) => {
  const path = new URL(req.url ?? "/", "http://x").pathname;
  const file = normalize(join(DIST, path === "/" ? "index.html" : path));
  try {
    if (!file.startsWith(DIST)) throw new Error("outside");
    res.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" });
    res.end(await readFile(file));
  } catch {
    res.writeHead(404).end();
  }
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const url = `http://127.0.0.1:${server.address().port}/`;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});

// Times one user action on the page: from the event that starts it (seen first, in the capture
// phase) to the first frame after the list's DOM changed. Answers [to the frame, to the commit].
async function timeAction(page, eventType, act) {
  await page.evaluate((eventType) => {
    const marks = (window.__action = {});
    const body = document.querySelector(".main");
    document.addEventListener(eventType, (e) => (marks.start = e.timeStamp), { capture: true, once: true });
    new MutationObserver((_, observer) => {
      if (marks.start === undefined) return;
      observer.disconnect();
      marks.committed = performance.now();
      requestAnimationFrame(() => setTimeout(() => (marks.drawn = performance.now()), 0));
    }).observe(body, { childList: true, subtree: true, characterData: true, attributes: true });
  }, eventType);
  await act();
  await page.waitForFunction(() => window.__action.drawn !== undefined);
  return page.evaluate(() => [window.__action.drawn - window.__action.start, window.__action.committed - window.__action.start]);
}

const games = library(GAMES);
const spans = { listed: [], allGames: [], sorted: [], filtered: [] };
// The same spans up to the moment React committed the rows, before layout and paint.
const committed = { listed: [], allGames: [], sorted: [], filtered: [] };
try {
  for (let run = 0; run < RUNS; run++) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.addInitScript(install, games);
    await page.goto(url);
    await page.waitForFunction(() => window.__marks.listed !== undefined);
    spans.listed.push(await page.evaluate(() => window.__marks.listed - window.__marks.answered));
    committed.listed.push(await page.evaluate(() => window.__marks.listedDom - window.__marks.answered));

    const record = (name, [drawn, dom]) => {
      spans[name].push(drawn);
      committed[name].push(dom);
    };
    record("allGames", await timeAction(page, "click", () => page.getByRole("button", { name: /^All games/ }).click()));
    record("sorted", await timeAction(page, "click", () => page.getByRole("columnheader", { name: /Name/ }).getByRole("button").click()));
    const search = page.getByRole("textbox", { name: "Search your library" });
    await search.focus();
    record("filtered", await timeAction(page, "keydown", () => page.keyboard.press("7")));
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (xs) => `median ${median(xs).toFixed(1)} ms (runs: ${xs.map((x) => x.toFixed(1)).join(", ")})`;
const verdict = (xs, goal) => (median(xs) < goal ? `under ${goal} ms: met` : `goal under ${goal} ms: NOT met`);
console.log(`${GAMES} games, ${RUNS} runs`);
console.log(`library answered → list drawn:      ${fmt(spans.listed)}; ${verdict(spans.listed, 80)}`);
console.log(`click on "All games" → list drawn:  ${fmt(spans.allGames)}; ${verdict(spans.allGames, 100)}`);
console.log(`click on a column → list sorted:    ${fmt(spans.sorted)}; ${verdict(spans.sorted, 100)}`);
console.log(`key in search field → list filtered: ${fmt(spans.filtered)}; ${verdict(spans.filtered, 100)}`);
console.log(
  `  of which script until the DOM changed: ${["listed", "allGames", "sorted", "filtered"].map((k) => `${median(committed[k]).toFixed(1)} ms`).join(", ")}`,
);
