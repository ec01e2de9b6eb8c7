// The page at its edges: the smallest window, long and non-Latin text, refused commands,
// Linux paths, contrast in both schemes, and drawing while the window or list moves fast.

import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { badlyCut, endShown, firstCharsRoom, shownPart, shownParts } from "./clipping";
import { lowContrast } from "./contrast";
import { openList, selectRow, useBrowser, type OpenOptions } from "./harness";
import { card, emit, notice, openListLive, startAnswers, waitListening } from "./host";

const env = useBrowser();

const row = (page: Page, title: string) => page.getByRole("row", { name: new RegExp(title) });
const showAll = (page: Page) => page.getByRole("button", { name: /^All games/ }).click();

async function withPage(opts: OpenOptions, body: (page: Page) => Promise<void>) {
  const { context, page } = await openList(env, opts);
  try {
    await body(page);
  } finally {
    await context.close();
  }
}

describe("the update check button", () => {
  it("stays as it was when the back end refuses the check, and says why", async () => {
    const config = { answers: startAnswers([card(1, "Amber Coast")]), reject: { check_now: "The forum can't be reached right now." } };
    const { context, page } = await openListLive(env, config);
    try {
      const button = page.getByRole("button", { name: "Check F95zone for updates now" });
      await page.getByText("Not checked yet").waitFor();
      await button.click();
      await notice(page).getByText("The forum can't be reached right now.").waitFor();
      expect(await button.isDisabled()).toBe(false);
      expect(await button.getAttribute("class")).not.toContain("spinning");
      expect(await page.locator(".chrome__checked").textContent()).toBe("Not checked yet");
    } finally {
      await context.close();
    }
  });
});

describe("folders", () => {
  it("show in Linux form, from ~ for the home folder", async () => {
    await withPage({}, async (page) => {
      await showAll(page);
      await selectRow(page, "Marrow & Co.");
      const folder = page.locator('.facts dt:text-is("Folder") + dd .facts__path');
      expect(await folder.textContent()).toBe("~/Games/Marrow  Co");
    });
  });
});

describe("the folder scan's summary", () => {
  it("writes the home folder as ~, as the inspector does, with the whole path on hover", async () => {
    const info = { version: "1.0.0", dataDir: "/srv/someone/.local/share/veskaro", homeDir: "/srv/someone", releaseHost: "drovanel.com" };
    const scan = { dir: "/srv/someone/Games", found: [], known: 2, skipped: [], error: null, stopped: false };
    const answers = startAnswers([card(1, "Amber Coast", { folder: "/srv/someone/Games/Amber" })], { app_info: info, scan_folder: scan });
    const { context, page } = await openListLive(env, { answers });
    try {
      const folder = page.locator('.facts dt:text-is("Folder") + dd .facts__path');
      await expect.poll(() => folder.textContent()).toBe("~/Games/Amber");
      await waitListening(page, "dragdrop");
      await emit(page, "dragdrop", { type: "drop", paths: ["/srv/someone/Games"] });
      const dialog = page.getByRole("dialog", { name: "Add a folder of games" });
      const summary = dialog.getByText("No new games in ~/Games. 2 more are in your library already.", { exact: true });
      await summary.waitFor();
      expect(await summary.getAttribute("title")).toBe("/srv/someone/Games");
    } finally {
      await context.close();
    }
  });
});

describe("contrast", () => {
  it.each(["dark", "light"] as const)("every text reaches 4.5:1 in the %s scheme", async (scheme) => {
    await withPage({ scheme }, async (page) => {
      await showAll(page);
      // A game with an update shows the amber button; the list shows every standing and chip.
      await selectRow(page, "Paper Crowns");
      await page.locator(".act--amber").waitFor();
      expect(await lowContrast(page)).toEqual([]);
    });
  });
});

describe("contrast in Settings", () => {
  it.each(["dark", "light"] as const)("the browser extension's Ready pill reaches 4.5:1 in the %s scheme", async (scheme) => {
    const answers = startAnswers([card(1, "Amber Coast")], {
      app_info: { version: "1.0.0", dataDir: "/home/me/.local/share/veskaro", homeDir: "/home/me", releaseHost: "releases.example.test" },
      browser_link: { on: true, error: null, port: 48123, extensionDir: null },
      f95checker_preview: null,
      update_status: { phase: { state: "latest" }, current: "1.0.0", auto: true, checkedAt: null },
    });
    const { context, page } = await openListLive(env, { answers }, { scheme });
    try {
      await page.getByRole("button", { name: "Settings" }).click();
      await page.getByRole("region", { name: "Browser extension" }).getByText("Ready", { exact: true }).waitFor();
      // The green of "Up to date" too, and every other text of the cards.
      await page.getByText("Up to date", { exact: true }).waitFor();
      expect(await lowContrast(page)).toEqual([]);
    } finally {
      await context.close();
    }
  });
});

/** A library at its edges: long titles, two chips, labels, long versions and CJK names. */
function edgeLibrary() {
  const long = "The Unbearably Long Chronicle of the Lighthouse Keeper's Seventh Daughter";
  return [
    card(1, "Seeded game 1414", { engine: "unreal", devStatus: "abandoned", developer: "Moonlit Cartography Collective", rating: 4, labels: ["Favourites", "Later"] }),
    card(2, "S.", { engine: "rpgMaker", devStatus: "onHold", labels: ["Favourites"] }),
    card(3, long, { engine: "wolfRpg", devStatus: "completed", latestVersion: "v0.14.2.1 Public Beta", standing: { kind: "completed" } }),
    card(4, "The Lamp", { latestVersion: "v0.14.2.1 Public Beta", standing: { kind: "updateAvailable", installed: "v0.13.9.7 Public Beta", latest: "v0.14.2.1 Public Beta" } }),
    card(5, "夏の終わりの約束", { developer: "スタジオ月影", latestVersion: "v0.14.2.1 Public Beta", standing: { kind: "newToPlay", version: "v0.14.2.1 Public Beta" } }),
    card(6, "별빛 아래서", { engine: "unity", devStatus: "abandoned", standing: { kind: "abandoned" } }),
    card(7, "雨夜书店", { engine: "html", devStatus: "completed", standing: { kind: "completed" }, labels: ["Favourites", "Finished", "Replay"] }),
  ];
}

const openEdges = (opts: OpenOptions = {}) => openListLive(env, { answers: startAnswers(edgeLibrary()) }, opts);

const SIZES: [number, number][] = [
  [960, 600],
  [1280, 800],
  [1600, 1000],
];

describe("the smallest window", () => {
  it("scrolls the inspector instead of squashing the cover and the button", async () => {
    // The preview's first game has saves and backups: the fullest inspector there is.
    const { context, page } = await openList(env, { width: 960, height: 600 });
    try {
      const pane = page.getByRole("complementary", { name: "Lanterns Over Vell details" });
      await pane.locator(".save").first().waitFor();
      const cover = await pane.locator(".cover--inspector").boundingBox();
      expect(cover!.height).toBeGreaterThanOrEqual(Math.floor((cover!.width * 9) / 16));
      expect((await pane.locator(".inspector__do .act").boundingBox())!.height).toBe(36);
      const scroll = pane.locator(".inspector__scroll");
      expect(await scroll.evaluate((e) => e.scrollHeight > e.clientHeight)).toBe(true);
    } finally {
      await context.close();
    }
  });
});

describe("long texts in the list", () => {
  it.each(SIZES)("cut only with an ellipsis and a title to hover, at %i×%i", async (width, height) => {
    const { context, page } = await openEdges({ width, height });
    try {
      await selectRow(page, "Seeded game 1414");
      expect(await badlyCut(page.getByRole("grid", { name: "Games" }))).toEqual([]);
      expect(await badlyCut(page.getByRole("complementary"))).toEqual([]);
    } finally {
      await context.close();
    }
  });

  it.each(SIZES)("keep developers readable beside labels, and the first characters of titles beside chips, at %i×%i", async (width, height) => {
    const { context, page } = await openEdges({ width, height });
    try {
      const devs = await page.locator(".col-title__dev").evaluateAll((els) => els.map((e) => ({ text: e.textContent, shown: e.clientWidth, whole: e.scrollWidth })));
      // Labels give way to developers; chips give way to the first twelve characters of titles.
      for (const w of devs) expect(w.shown, w.text ?? "").toBeGreaterThanOrEqual(Math.min(w.whole, 90));
      for (const w of await firstCharsRoom(page.locator(".col-title__name"), 12)) expect(w.shown, w.text).toBeGreaterThanOrEqual(Math.min(w.whole, w.least) - 1);
    } finally {
      await context.close();
    }
  });

  const SUMMER = "Summer Nights at the Old Lakeside Cabin: A Story of Friendship, Secrets and Second Chances";
  const NATSU = "夏の終わりに君と見た花火の記憶と、もう一度会うための長い長い約束の物語";
  const LAYL = "حكاية الليل الطويل في المدينة القديمة وأسرارها المنسية منذ زمن بعيد";
  const longTitles = () => [
    ...edgeLibrary(),
    card(20, SUMMER, { engine: "renPy", devStatus: "onHold", developer: "Moonlit Cartography Collective", labels: ["(Later)", "Favourites"] }),
    card(21, NATSU, { engine: "unity", devStatus: "completed", developer: "スタジオ月影", labels: ["Favourites"] }),
    card(22, LAYL, { engine: "rpgMaker", devStatus: "abandoned", labels: ["(Later)", "Favourites", "Replay"] }),
  ];

  it.each(SIZES)("cut a long title after the chips that fit, and show chips and labels whole or not at all, at %i×%i", async (width, height) => {
    const { context, page } = await openListLive(env, { answers: startAnswers(longTitles()) }, { width, height });
    try {
      await showAll(page);
      for (const [title, chips] of [
        [SUMMER, ["Ren'Py", "Onhold"]],
        [NATSU, ["Unity", "Completed"]],
        [LAYL, ["RPGM", "Abandoned"]],
      ] as const) {
        const line = row(page, title.slice(0, 12));
        await line.scrollIntoViewIfNeeded();
        // Where the row has room, both chips; where it has not, a chip gives way whole to the title.
        const shown = await Promise.all(chips.map((chip) => shownPart(line.getByText(chip, { exact: true }))));
        if (width === 1600) expect(shown, title).toEqual(["whole", "whole"]);
        else expect(["whole", "none"], title).toEqual(expect.arrayContaining(shown));
        const name = line.getByText(title, { exact: true });
        expect(await name.getAttribute("title")).toBe(title);
        const cut = await name.evaluate((e) => ({ cut: e.scrollWidth > e.clientWidth, ellipsis: getComputedStyle(e).textOverflow }));
        expect(cut, title).toEqual({ cut: true, ellipsis: "ellipsis" });
      }
      // Every row in view: each chip and label shows whole or not at all.
      const rows = page.getByRole("grid", { name: "Games" }).getByRole("row").filter({ has: page.locator(".prefix") });
      const inView = await shownParts(rows);
      expect(inView.filter((p) => p === "whole").length).toBeGreaterThanOrEqual(8);
      for (const [i, r] of (await rows.all()).entries()) {
        if (inView[i] !== "whole") continue;
        const chips = await shownParts(r.locator(".prefix, .label-chip"));
        expect(chips.filter((p) => p === "part"), (await r.textContent()) ?? "").toEqual([]);
      }
      expect(await badlyCut(page.getByRole("grid", { name: "Games" }))).toEqual([]);
    } finally {
      await context.close();
    }
  });
});

describe("Japanese, Chinese and Korean text", () => {
  it("draws the finished stamp itself, needing no Japanese font", async () => {
    await withPage({}, async (page) => {
      await showAll(page);
      const stamp = row(page, "The Long Thaw").locator(".stamp");
      expect((await stamp.textContent())?.trim()).toBe("");
      expect(await stamp.locator("svg path").count()).toBeGreaterThan(0);
      const box = (await stamp.boundingBox())!;
      expect(box.width).toBeGreaterThan(10);
    });
  });

  it("shows CJK titles in real glyphs, not empty boxes", async () => {
    const { context, page } = await openEdges();
    try {
      // Text drawn in the titles' own font: a missing glyph draws the same box for every
      // character, so two different characters drawing alike means the font is missing.
      const alike = await page.locator(".col-title__name").first().evaluate((el) => {
        const font = getComputedStyle(el).font;
        const draw = (ch: string) => {
          const c = document.createElement("canvas");
          c.width = c.height = 32;
          const g = c.getContext("2d")!;
          g.font = font.replace(/\d+px/, "24px");
          g.fillText(ch, 2, 26);
          return g.getImageData(0, 0, 32, 32).data.join(",");
        };
        return ["夏", "별", "书"].map(draw).map((d, _, all) => all.filter((o) => o === d).length > 1);
      });
      expect(alike).toEqual([false, false, false]);
    } finally {
      await context.close();
    }
  });
});

describe("drawing while the window and the list move", () => {
  const many = () => Array.from({ length: 5000 }, (_, i) => card(100000 + i, `Seeded game ${i + 1}`, { engine: "unity", devStatus: "abandoned" }));

  it("changes the columns in the same frame as the window's size", async () => {
    const { context, page } = await openListLive(env, { answers: startAnswers(many()) }, { width: 1600, height: 1000 });
    try {
      expect(await page.getByRole("columnheader").count()).toBe(8);
      // An observer made after the page's own hears of the new size after the page has, and
      // before the frame is shown: the columns must already be the new ones then.
      await page.evaluate(() => {
        const seen: number[] = ((window as any).__columnsSeen = []);
        new ResizeObserver(() => seen.push(document.querySelectorAll('[role="columnheader"]').length)).observe(
          document.querySelector('[role="grid"]')!,
        );
      });
      // Its first report, on starting to observe, must come before the resize or the two merge.
      await page.waitForFunction(() => (window as any).__columnsSeen.length > 0);
      await page.setViewportSize({ width: 960, height: 600 });
      await page.waitForFunction(() => (window as any).__columnsSeen.length > 1);
      const seen: number[] = await page.evaluate(() => (window as any).__columnsSeen);
      expect(seen.slice(1)).toEqual(seen.slice(1).map(() => 4));
    } finally {
      await context.close();
    }
  });

  it("shows a new order in the rows in view at once, and in the rows beyond the view a moment later", async () => {
    const { context, page } = await openListLive(env, { answers: startAnswers(many()) }, { width: 1280, height: 800 });
    try {
      await page.evaluate(async () => {
        const grid = document.querySelector<HTMLElement>('[role="grid"]')!;
        const titles = Array.from({ length: 5000 }, (_, i) => `Seeded game ${i + 1}`).sort(new Intl.Collator().compare);
        // Rows whose title is not the one at their place in the list sorted by name, among those
        // in view or among every row drawn.
        const misplaced = (all: boolean) =>
          [...grid.querySelectorAll<HTMLElement>('.tbody [role="row"]')]
            .filter((r) => all || (r.offsetTop + 48 > grid.scrollTop && r.offsetTop < grid.scrollTop + grid.clientHeight - 26))
            .map((r) => [Number(r.getAttribute("aria-rowindex")) - 2, r.querySelector(".col-title__name")!.textContent])
            .filter(([i, title]) => titles[i as number] !== title);
        const w = window as any;
        w.__misplaced = misplaced;
        w.__beyond = () =>
          [...grid.querySelectorAll<HTMLElement>('.tbody [role="row"]')].filter((r) => r.offsetTop >= grid.scrollTop + grid.clientHeight).length;
        // Sorted, then scrolled before the rows beyond the view have followed: a listener added
        // after the page's own runs after it, before the frame is shown.
        grid.addEventListener("scroll", () => (w.__afterScroll = misplaced(false)), { once: true });
        document.querySelector<HTMLElement>('[role="columnheader"] .th__btn')!.click();
        // The page draws a click's result in a microtask queued by the click.
        await new Promise<void>((resolve) => queueMicrotask(resolve));
        w.__afterSort = misplaced(false);
        grid.scrollTop = 5 * 48;
      });
      await page.waitForFunction(() => (window as any).__afterScroll !== undefined);
      expect(await page.evaluate(() => (window as any).__afterSort)).toEqual([]);
      expect(await page.evaluate(() => (window as any).__afterScroll)).toEqual([]);
      await expect.poll(() => page.evaluate(() => (window as any).__beyond())).toBeGreaterThan(0);
      expect(await page.evaluate(() => (window as any).__misplaced(true))).toEqual([]);
    } finally {
      await context.close();
    }
  });

  it("draws the rows in view in the same frame as a jump through a long list", async () => {
    const { context, page } = await openListLive(env, { answers: startAnswers(many()) }, { width: 1280, height: 800 });
    try {
      const gaps: number[] = await page.evaluate(async () => {
        const grid = document.querySelector<HTMLElement>('[role="grid"]')!;
        const found: number[] = [];
        // A listener added after the page's own runs after it, before the frame is shown.
        grid.addEventListener("scroll", () => {
          const tops = [...grid.querySelectorAll<HTMLElement>('.tbody [role="row"]')].map((r) => r.offsetTop);
          const inView = tops.filter((t) => t + 48 > grid.scrollTop && t < grid.scrollTop + grid.clientHeight - 26);
          if (inView.length === 0) found.push(grid.scrollTop);
        });
        for (const top of [60000, 120000, 180000, 239000]) {
          grid.scrollTop = top;
          await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        }
        return found;
      });
      expect(gaps).toEqual([]);
    } finally {
      await context.close();
    }
  });
});

describe("the title bar with every item in it", () => {
  const READY = { phase: { state: "ready", version: "1.12.0-beta.3", notes: null }, current: "1.0.0", auto: true, checkedAt: null };

  it.each([960, 1000, 1100])("keeps the window buttons in a %i px window, giving way in order", async (width) => {
    const { context, page } = await openListLive(
      env,
      {
        answers: startAnswers(edgeLibrary(), {
          update_status: READY,
          check_state: { running: false, lastChecked: Math.floor(Date.now() / 1000) - 300 },
        }),
      },
      { width, height: 600 },
    );
    try {
      await page.getByText("Restart to update to 1.12.0-beta.3").waitFor();
      const bar = await page.locator(".chrome").evaluate((chrome) => {
        const box = (sel: string) => chrome.querySelector(sel)!.getBoundingClientRect();
        const cut = (sel: string) => {
          const el = chrome.querySelector(sel)!;
          return el.scrollWidth > el.clientWidth;
        };
        return {
          close: box('[aria-label="Close to the tray"]').right,
          chrome: chrome.getBoundingClientRect().right,
          search: box(".search").width,
          searchLeast: parseFloat(getComputedStyle(chrome.querySelector(".search")!).minWidth),
          label: box(".chrome__checked").width,
          labelCut: cut(".chrome__checked-words"),
          pillCut: cut(".pill__text"),
        };
      });
      expect(bar.close).toBeLessThanOrEqual(Math.min(width, bar.chrome));
      // The search field gives way first, then the label, then the pill.
      if (bar.labelCut) expect(bar.search).toBeLessThanOrEqual(bar.searchLeast + 0.5);
      if (bar.pillCut) expect(bar.label).toBeLessThan(0.5);
      for (const name of ["Minimize", "Maximize", "Close to the tray"]) {
        const b = (await page.getByRole("button", { name, exact: true }).boundingBox())!;
        expect(b.x + b.width, name).toBeLessThanOrEqual(width);
      }
    } finally {
      await context.close();
    }
  });
});

describe("a running check in a short title bar", () => {
  it("keeps the count whole and the whole label on hover, with an update ready", async () => {
    const READY = { phase: { state: "ready", version: "1.12.0-beta.3", notes: null }, current: "1.0.0", auto: true, checkedAt: null };
    const config = { answers: startAnswers(edgeLibrary(), { update_status: READY, check_state: { running: true, lastChecked: null } }) };
    const { context, page } = await openListLive(env, config, { width: 960, height: 600 });
    try {
      await page.getByText("Restart to update to 1.12.0-beta.3").waitFor();
      await waitListening(page, "check:progress");
      await emit(page, "check:progress", { done: 12, total: 30 });
      const count = page.getByText("12/30", { exact: true });
      await count.waitFor();
      expect(await shownPart(count)).toBe("whole");
      expect(await page.getByTitle("Checking… 12/30", { exact: true }).count()).toBe(1);
      const close = (await page.getByRole("button", { name: "Close to the tray" }).boundingBox())!;
      expect(close.x + close.width).toBeLessThanOrEqual(960);
    } finally {
      await context.close();
    }
  });
});

describe("an update's two versions", () => {
  const versions = [
    card(8, "Long Old", { standing: { kind: "updateAvailable", installed: "0.9.1.3 Public Beta Extended", latest: "Ch. 7" } }),
    card(9, "Long New", { standing: { kind: "updateAvailable", installed: "0.9", latest: "Ch. 7 Part 2 Extended Edition" } }),
    card(10, "Both Long", { standing: { kind: "updateAvailable", installed: "v0.13.9.7 Public Beta", latest: "Ch. 7 Part 2 Extended Edition" } }),
  ];

  it.each(SIZES)("both stay readable at %i×%i", async (width, height) => {
    const { context, page } = await openListLive(env, { answers: startAnswers(versions) }, { width, height });
    try {
      await page.getByRole("button", { name: /^All games/ }).click();
      // The sides of the form each row shows.
      const sides = await page.locator(".v-form").evaluateAll((forms) =>
        forms
          .filter((f) => f.getBoundingClientRect().width > 0)
          .flatMap((f) => [...f.querySelectorAll(".v-old, .v-new")])
          .map((e) => ({ text: e.textContent!, shown: e.clientWidth, whole: e.scrollWidth, font: parseFloat(getComputedStyle(e).fontSize) })),
      );
      expect(sides).toHaveLength(6);
      // At least four characters of each, or all of a shorter one, before its ellipsis.
      for (const s of sides) expect(s.shown, s.text).toBeGreaterThanOrEqual(Math.min(s.whole, 4 * 0.6 * s.font));
    } finally {
      await context.close();
    }
  });
});

describe("a game's folder in the inspector", () => {
  const home = "/var/home/ana";
  const NAMES = {
    long: "The Unbearably Long Chronicle of the Lighthouse Keeper-0.14.2-pc",
    natsu: "夏の終わりの約束と花火の記憶-ver1.02",
    layl: "حكاية الليل الطويل في المدينة القديمة-0.3",
  };
  // The title, the folder, and the folder as the line writes it whole.
  const FOLDERS: [string, string, string][] = [
    ["Eternum", `${home}/Games/Eternum-0.7_Public-pc`, "~/Games/Eternum-0.7_Public-pc"],
    ["Visual Novels", `${home}/Games/Visual Novels/Eternum-0.6-pc`, "~/Games/Visual Novels/Eternum-0.6-pc"],
    ["Deep Folder", `${home}/Games/Adult/Visual Novels/MyGame-1.0.3-pc`, "~/Games/Adult/Visual Novels/MyGame-1.0.3-pc"],
    ["Someone Else's", "/home/other/Games/Theirs", "/home/other/Games/Theirs"],
    ["Long Name", `${home}/Games/${NAMES.long}`, `~/Games/${NAMES.long}`],
    ["夏の終わり", `${home}/ゲーム/${NAMES.natsu}`, `~/ゲーム/${NAMES.natsu}`],
    ["حكاية", `${home}/Games/${NAMES.layl}`, `~/Games/${NAMES.layl}`],
  ];
  // Folders whose whole path fits the line at these widths, however many folders it has.
  const WHOLE_AT: Record<number, string[]> = { 960: ["Someone Else's"], 1280: ["Eternum", "Visual Novels", "Someone Else's"], 1600: ["Eternum", "Visual Novels", "Someone Else's"] };
  const info = { version: "1.0.0", dataDir: `${home}/.local/share/veskaro`, homeDir: home, releaseHost: "drovanel.com" };
  const games = FOLDERS.map(([title, folder], i) => card(i + 1, title, { folder }));

  it("keeps the end of the path, the folder's own name, and cuts its middle to the line's width", async () => {
    const { context, page } = await openListLive(env, { answers: startAnswers(games, { app_info: info }) }, { width: 1600, height: 1000 });
    try {
      await showAll(page);
      const line = page.locator(".facts__path");
      // Sizes in turn on one page: the line follows the pane's width as the window changes.
      for (const [width, height] of [...SIZES].reverse()) {
        await page.setViewportSize({ width, height });
        for (const [title, folder, whole] of FOLDERS) {
          await selectRow(page, title);
          const at = `${title} at ${width}`;
          await expect.poll(() => line.getAttribute("title"), { message: at }).toBe(folder);
          const text = (await line.textContent())!;
          // Whole wherever it fits the line, as drawn in the line's font; cut only where it doesn't.
          const fits = await line.evaluate((e, t) => {
            const probe = document.createElement("span");
            probe.textContent = t;
            probe.style.font = getComputedStyle(e).font;
            probe.style.whiteSpace = "pre";
            document.body.append(probe);
            const w = probe.getBoundingClientRect().width;
            probe.remove();
            return w <= e.parentElement!.clientWidth;
          }, whole);
          if (fits) expect(text, at).toBe(whole);
          else expect(text, at).not.toBe(whole);
          if (WHOLE_AT[width].includes(title)) expect(text, at).toBe(whole);
          // The last characters of the folder's name are the line's last, drawn in full.
          const end = folder.slice(folder.lastIndexOf("/") + 1).slice(-8);
          await line.scrollIntoViewIfNeeded();
          expect(text.slice(-end.length), at).toBe(end);
          expect(await endShown(line, end.length), at).toBe(true);
          expect(await line.evaluate((e) => e.scrollWidth <= e.clientWidth), at).toBe(true);
          // The cut is in the middle: the path's start or the name's start shows too.
          if (text !== folder) expect(text, at).toMatch(/^(~|\/home|…\/|The|夏|حكاية)/);
        }
      }
    } finally {
      await context.close();
    }
  });
});

describe("the narrowest window", () => {
  const kinds = ["newToPlay", "updateAvailable", "caughtUp", "notInstalled", "completed", "abandoned"];
  const LABEL = "Things to play when the long winter nights come back";
  // Two-figure counts in every list and three in All games, as in a library of real size.
  const library = () =>
    Array.from({ length: 140 }, (_, i) =>
      card(i + 1, `Game ${i + 1}`, {
        standing: { kind: kinds[i % 6], version: "1.0", installed: "0.9", latest: "1.0" },
        labels: i < 12 ? ["Favourites", LABEL] : [],
      }),
    );

  it.each(SIZES)("shows the sidebar's names and the pane's tool buttons on one line each, at %i×%i", async (width, height) => {
    const { context, page } = await openListLive(env, { answers: startAnswers(library()) }, { width, height });
    try {
      // The current list's name is drawn bold, so at its widest.
      await page.getByRole("button", { name: /^Not installed/ }).click();
      const sidebar = page.getByRole("navigation", { name: "Library" });
      const names = await sidebar.locator(".side-item__label").evaluateAll((els) =>
        els.map((e) => ({ text: e.textContent, cut: e.scrollWidth > e.clientWidth, title: e.getAttribute("title") })),
      );
      const cut = names.filter((n) => n.cut);
      // Only a name the user wrote may be cut, and it reads whole on hover.
      expect(cut.map((n) => n.text)).toEqual(cut.length > 0 ? [LABEL] : []);
      for (const n of cut) expect(n.title).toBe(n.text);
      expect(names.map((n) => n.text)).toContain("Not installed");

      const pane = page.getByRole("complementary", { name: /details$/ });
      for (const name of ["Open thread", "Open folder"]) {
        const button = pane.getByRole("button", { name, exact: true });
        expect((await button.boundingBox())!.height, `${name} at ${width}`).toBe(28);
        expect(await shownPart(button), name).toBe("whole");
        expect(await button.evaluate((e) => [e, ...e.querySelectorAll("*")].every((x) => x.scrollWidth <= x.clientWidth)), name).toBe(true);
      }
    } finally {
      await context.close();
    }
  });
});

describe("search hits in the add dialog", () => {
  it("cut a long version and creator with an ellipsis before the Add button", async () => {
    const long = "v0.14.2.1 Public Beta Extended Remastered Edition";
    const hits = [1, 2].map((n) => ({
      entry: { threadId: 40 + n, title: `Hit ${n}`, creator: "Moonlit Cartography Collective of the Northern Lights", version: long, cover: null, ts: 1, prefixes: [] },
      engine: "renPy",
      devStatus: "ongoing",
      inLibrary: n === 2,
    }));
    const { context, page } = await openListLive(env, { answers: startAnswers(edgeLibrary(), { search_games: hits }) }, { width: 960, height: 600 });
    try {
      await page.getByRole("button", { name: "Add game" }).click();
      const dialog = page.getByRole("dialog", { name: "Add a game" });
      await dialog.getByRole("textbox").fill("hit");
      await dialog.getByRole("textbox").press("Enter");
      await dialog.locator(".hit").first().waitFor();
      expect(await badlyCut(dialog)).toEqual([]);
      const overlaps = await dialog.locator(".hit").evaluateAll((rows) =>
        rows.filter((r) => r.querySelector(".hit__cut")!.getBoundingClientRect().right > r.lastElementChild!.getBoundingClientRect().left).length,
      );
      expect(overlaps).toBe(0);
    } finally {
      await context.close();
    }
  });
});

describe("a search hit's version and creator", () => {
  it("stand apart with a dot only when both are there", async () => {
    const hit = (threadId: number, title: string, version: string, creator: string) => ({
      entry: { threadId, title, creator, version, cover: null, ts: 1, prefixes: [] },
      engine: "renPy",
      devStatus: "ongoing",
      inLibrary: false,
    });
    const hits = [hit(51, "No Creator", "v0.1.0", ""), hit(52, "No Version", "", "Maker"), hit(53, "Both", "v1.0", "Maker"), hit(54, "Neither", "", "")];
    const { context, page } = await openListLive(env, { answers: startAnswers(edgeLibrary(), { search_games: hits }) });
    try {
      await page.getByRole("button", { name: "Add game" }).click();
      const dialog = page.getByRole("dialog", { name: "Add a game" });
      await dialog.getByRole("textbox").fill("hit");
      await dialog.getByRole("textbox").press("Enter");
      const results = dialog.getByRole("list", { name: "Search results" });
      await results.getByText("Both", { exact: true }).waitFor();
      // Each hit's lines as drawn, less its engine chip and its button.
      const lines = await results.getByRole("listitem").evaluateAll((items) => items.map((li) => (li as HTMLElement).innerText.split("\n")));
      expect(lines.map((l) => l.filter((t) => t.trim() && t !== "Ren'Py" && t !== "Add"))).toEqual([
        ["No Creator", "v0.1.0"],
        ["No Version", "Maker"],
        ["Both", "v1.0 · Maker"],
        ["Neither"],
      ]);
    } finally {
      await context.close();
    }
  });
});

describe("a notice joining right-to-left titles", () => {
  it("keeps each game's text together and in its place", async () => {
    const { context, page } = await openListLive(env, { answers: startAnswers(edgeLibrary()) });
    try {
      const texts = ["حكاية الليل 0.9.1", "قصة 2", "Plain 3"];
      await waitListening(page, "check:done");
      await emit(page, "check:done", { updates: texts, error: null, checkedAt: 1 });
      const toast = page.locator(".toast");
      await toast.waitFor();
      // Where each game's characters are drawn: each text's own span, apart from the others and in order.
      const spans = await toast.evaluate((el, all) => {
        const node = el.firstChild as Text;
        const whole = node.data;
        return all.map((t) => {
          const from = whole.indexOf(t);
          const rects = [...Array(t.length).keys()].map((i) => {
            const r = document.createRange();
            r.setStart(node, from + i);
            r.setEnd(node, from + i + 1);
            return r.getBoundingClientRect();
          });
          return { left: Math.min(...rects.map((r) => r.left)), right: Math.max(...rects.map((r) => r.right)) };
        });
      }, texts);
      for (let i = 1; i < spans.length; i++) expect(spans[i].left).toBeGreaterThanOrEqual(spans[i - 1].right - 0.5);
    } finally {
      await context.close();
    }
  });
});
