// What a list row and a cover tile show when room is short: titles keep their first characters
// before chips, chips show whole or not at all, versions whole wherever the column holds them.

import { describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { badlyCut, drawnText, firstCharsRoom, readsAsPartOf, shownParts } from "./clipping";
import { useBrowser } from "./harness";
import { card, openListLive, startAnswers } from "./host";

const env = useBrowser();

const SIZES: [number, number][] = [
  [960, 600],
  [1280, 800],
  [1600, 1000],
];

/** The characters of a title that show before any chip takes room. */
const LEAST = 12;

const update = (installed: string, latest: string) => ({ standing: { kind: "updateAvailable", installed, latest }, latestVersion: latest });

/** Short and long titles in English, Japanese and Arabic, with one chip or two. */
function library() {
  return [
    card(1, "Second Bloom", { engine: "renPy", devStatus: "completed", ...update("0.5", "0.6") }),
    card(2, "The Long Thaw", { engine: "unity", devStatus: "abandoned", ...update("0.6", "0.7 Public") }),
    card(3, "Eva", { engine: "qsp", latestVersion: "0.7 Public", standing: { kind: "newToPlay", version: "0.7 Public" } }),
    card(4, "Summer Nights at the Old Lakeside Cabin: A Story of Friendship", { engine: "unreal", devStatus: "onHold" }),
    card(5, "Apartment Seven", { engine: "java", devStatus: "onHold", ...update("v0.13.9.7 Public Beta", "Ch. 7 Part 2 Extended Edition") }),
    card(6, "夏の約束", { engine: "wolfRpg", devStatus: "completed" }),
    card(7, "夏の終わりに君と見た花火の記憶と、もう一度会うための長い約束の物語", { engine: "rpgMaker", devStatus: "completed" }),
    card(8, "ليلة", { engine: "godot", devStatus: "onHold" }),
    card(9, "حكاية الليل الطويل في المدينة القديمة وأسرارها المنسية", { engine: "html", devStatus: "abandoned" }),
    card(10, "Karen's Shop", { engine: "rpgMaker", devStatus: "abandoned" }),
  ];
}

async function openAll(width: number, height: number) {
  const opened = await openListLive(env, { answers: startAnswers(library()) }, { width, height });
  await opened.page.getByRole("button", { name: /^All games/ }).click();
  await opened.page.getByRole("row", { name: /Karen's Shop/ }).waitFor();
  return opened;
}

/** A chip's width whole, shown or not: its text as laid out and its padding. */
const chipWidths = (chips: Locator) =>
  chips.evaluateAll((els) =>
    els.map((el) => {
      const range = document.createRange();
      range.selectNodeContents(el);
      const style = getComputedStyle(el);
      return range.getBoundingClientRect().width + parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
    }),
  );

async function titleLines(page: Page) {
  const found = [];
  for (const row of await page.getByRole("grid", { name: "Games" }).locator(".tbody .tr").all()) {
    const chips = row.locator(".col-title__line .prefix");
    const [room] = await firstCharsRoom(row.locator(".col-title__name"), LEAST);
    found.push({
      room,
      hover: await row.locator(".col-title__name").getAttribute("title"),
      ellipsis: await row.locator(".col-title__name").evaluate((e) => getComputedStyle(e).textOverflow),
      line: await row.locator(".col-title__line").evaluate((e) => e.clientWidth),
      chips: await chips.allTextContents(),
      shown: await shownParts(chips),
      widths: await chipWidths(chips),
    });
  }
  return found;
}

describe("a row's title and chips", () => {
  it.each(SIZES)("keep the title's first characters before any chip, and chips whole or away, at %i×%i", async (width, height) => {
    const { context, page } = await openAll(width, height);
    try {
      const lines = await titleLines(page);
      expect(lines).toHaveLength(library().length);
      for (const { room, hover, ellipsis, line, chips, shown, widths } of lines) {
        const what = `${room.text} (${chips.join(", ")}) in ${line} px`;
        // All of a short title; at least the first characters and the ellipsis of a long one.
        if ([...new Intl.Segmenter().segment(room.text)].length <= LEAST) expect(room.whole, what).toBeLessThanOrEqual(room.shown);
        else expect(room.shown, what).toBeGreaterThanOrEqual(Math.min(room.whole, room.least) - 1);
        if (room.whole > room.shown) expect({ hover, ellipsis }, what).toEqual({ hover: room.text, ellipsis: "ellipsis" });
        // Chips show whole or not at all, the status chip only beside the engine chip...
        expect(shown.filter((s) => s === "part"), what).toEqual([]);
        if (shown[0] === "none") expect(shown[1] ?? "none", what).toBe("none");
        // ...and give way only where the line can't hold them beside the title's least room:
        // 3 px after each chip and 3 more before the title, and 2 px over for the measures' rounding.
        const needed = (n: number) => room.least + widths.slice(0, n).reduce((a, b) => a + b + 3, 3) + 2;
        for (const [i, s] of shown.entries()) if (s === "none") expect(line, what).toBeLessThan(needed(i + 1));
        if (width === 1600) expect(shown, what).toEqual(chips.map(() => "whole"));
      }
      expect(await badlyCut(page.getByRole("grid", { name: "Games" }))).toEqual([]);
    } finally {
      await context.close();
    }
  });

  it("lets a short title stay whole beside its engine chip, the status chip giving way first", async () => {
    const { context, page } = await openAll(1280, 800);
    try {
      const row = page.getByRole("row", { name: /Second Bloom/ });
      expect(await shownParts(row.locator(".col-title__line .prefix"))).toEqual(["whole", "none"]);
      const [room] = await firstCharsRoom(row.locator(".col-title__name"), LEAST);
      expect(room.whole).toBeLessThanOrEqual(room.shown);
    } finally {
      await context.close();
    }
  });
});

/** Each update's sides as the row draws them, and the number of its forms with any width. */
async function updateSides(page: Page, title: string) {
  const cell = page.getByRole("grid", { name: "Games" }).getByRole("row", { name: new RegExp(title) }).locator(".col-version__text");
  const forms = cell.locator(".v-form");
  const widths = await forms.evaluateAll((els) => els.map((e) => e.getBoundingClientRect().width));
  const shown = forms.nth(widths.findIndex((w) => w > 0));
  const [installed, latest] = await drawnText(shown.locator(".v-old, .v-new"));
  return { installed, latest, forms: widths.filter((w) => w > 0).length, title: await cell.getAttribute("title"), whole: (await shown.locator(".v-old, .v-new").allTextContents()).join(" → ") };
}

describe("the version column", () => {
  it.each(SIZES)("shows versions whole wherever the column holds them, at %i×%i", async (width, height) => {
    const { context, page } = await openAll(width, height);
    try {
      const grid = page.getByRole("grid", { name: "Games" });
      expect(await updateSides(page, "Second Bloom")).toMatchObject({ installed: "0.5", latest: "0.6", forms: 1 });
      expect(await updateSides(page, "The Long Thaw")).toMatchObject({ installed: "0.6", latest: "0.7 Public", forms: 1 });
      const eva = grid.getByRole("row", { name: /Eva/ }).locator(".col-version__text");
      expect(await eva.evaluate((e) => e.scrollWidth - e.clientWidth)).toBe(0);
      // Where the column can't hold both, they are cut with an ellipsis and read whole on hover.
      expect((await updateSides(page, "Apartment Seven")).title).toBe("v0.13.9.7 Public Beta → Ch. 7 Part 2 Extended Edition");
      expect(await badlyCut(grid)).toEqual([]);
    } finally {
      await context.close();
    }
  });

  // Long versions as F95zone writes them: each side as drawn at 960, 1280 and 1600 px, or where
  // it depends on the fonts, what it starts with.
  const LONG: [string, string, string, Record<number, [string | RegExp, string | RegExp]>][] = [
    ["Episodes", "Ep. 12 Part 1", "Ep. 12 Part 2", { 960: ["…1", "…2"], 1280: ["…Part 1", "…Part 2"], 1600: ["…Part 1", "…Part 2"] }],
    ["Betas", "v0.13.0 Public", "v0.14.2.1 Public Beta", { 960: [/^…13/, /^…14/], 1280: [/^…13\.0/, /^…14\.2/], 1600: [/^…13\.0/, /^…14\.2/] }],
    ["Chapters", "Chapter 2 v0.8.4", "Chapter 3 v0.9.1", { 960: [/^…2 /, /^…3 /], 1280: ["…2 v0.8…", "…3 v0.9.1"], 1600: ["…2 v0.8…", "…3 v0.9.1"] }],
    ["Seasons", "Season 2 Episode 4", "Season 2 Episode 5", { 960: ["…4", "…5"], 1280: [/…4$/, /…5$/], 1600: [/…4$/, /…5$/] }],
  ];

  it.each(SIZES)("keeps what tells an update's sides apart where they are cut, at %i×%i", async (width, height) => {
    const games = LONG.map(([title, installed, latest], i) => card(i + 1, title, update(installed, latest)));
    const { context, page } = await openListLive(env, { answers: startAnswers(games) }, { width, height });
    try {
      await page.getByRole("row", { name: /Seasons/ }).waitFor();
      for (const [title, installed, latest, expected] of LONG) {
        const sides = await updateSides(page, title);
        const what = `${title}: ${sides.installed} → ${sides.latest} at ${width}`;
        expect(sides.forms, what).toBe(1);
        expect(sides.title, what).toBe(`${installed} → ${latest}`);
        // Neither side as drawn reads as a part of the other, nor as the other.
        expect(readsAsPartOf(sides.installed, latest), what).toBe(false);
        expect(readsAsPartOf(sides.latest, installed), what).toBe(false);
        expect(sides.installed, what).not.toBe(sides.latest);
        const [old, now] = expected[width];
        if (typeof old === "string") expect(sides.installed, what).toBe(old);
        else expect(sides.installed, what).toMatch(old);
        if (typeof now === "string") expect(sides.latest, what).toBe(now);
        else expect(sides.latest, what).toMatch(now);
      }
      expect(await badlyCut(page.getByRole("grid", { name: "Games" }))).toEqual([]);
    } finally {
      await context.close();
    }
  });

  // Updates whose new side once ran past the column, and sides the stylesheet once cut after a space.
  const TIGHT = [
    ["v0.5.2 Elite", "v0.5.2 Elite Fix"],
    ["Act 2 v0.7.3 Steam", "Act 2 v0.7.3 Steam Hotfix 2"],
    ["第3章 v1.2", "第4章 v1.0"],
    ["Final", "Final (Remastered)"],
    ["Release 14 (Christmas)", "Release 15 (New Year)"],
    ["v0.13.0 Public", "v0.14.2.1 Public Beta"],
    ["Chapter 2 Beta", "Chapter 2 Beta 2"],
    ["Season 2 Episode 5", "Season 2 Episode 6"],
  ];

  it.each([960, 1100, 1280, 1600])("draws each side inside its cell, cut with an ellipsis after a letter, the arrow as far from each, at %i px", async (width) => {
    const games = TIGHT.map(([installed, latest], i) => card(i + 1, `Game ${i + 1}`, update(installed, latest)));
    const { context, page } = await openListLive(env, { answers: startAnswers(games) }, { width, height: 700 });
    try {
      await page.getByRole("row", { name: new RegExp(`Game ${TIGHT.length}`) }).waitFor();
      const drawn = await page.locator(".col-version__text--update").evaluateAll((cells) =>
        cells.map((cell) => {
          const form = [...cell.querySelectorAll(".v-form")].find((f) => f.getBoundingClientRect().width > 0)!;
          // Where the glyphs drawn end, which a box around them may not show.
          const glyphs = (el: Element) => {
            const range = document.createRange();
            range.selectNodeContents(el);
            return range.getBoundingClientRect();
          };
          const [old, now] = [form.querySelector(".v-old")!, form.querySelector(".v-new")!];
          return {
            sides: [old.textContent!, now.textContent!],
            overrun: Math.max(...[old, now].map((el) => glyphs(el).right - Math.min(el.getBoundingClientRect().right, cell.getBoundingClientRect().right))),
            gaps: [form.querySelector(".v-arrow")!.getBoundingClientRect().left - glyphs(old).right, glyphs(now).left - form.querySelector(".v-arrow")!.getBoundingClientRect().right],
          };
        }),
      );
      expect(drawn).toHaveLength(TIGHT.length);
      for (const [i, { sides, overrun, gaps }] of drawn.entries()) {
        const what = `${sides.join(" → ")} at ${width}`;
        expect(overrun, what).toBeLessThanOrEqual(0.5);
        for (const [j, side] of sides.entries()) {
          const [version, other] = j === 0 ? TIGHT[i] : [TIGHT[i][1], TIGHT[i][0]];
          if (side !== version) expect(side, what).toMatch(/^…|…$/);
          expect(side, what).not.toMatch(/[\s.(]…$/);
          expect(readsAsPartOf(side, other), what).toBe(false);
        }
        for (const [j, gap] of gaps.entries()) expect(Math.abs(gap - drawn[0].gaps[j]), what).toBeLessThan(0.5);
      }
      expect(await badlyCut(page.getByRole("grid", { name: "Games" }))).toEqual([]);
    } finally {
      await context.close();
    }
  });

  /** One update whose forms differ at each width of the window. */
  const openEpisodes = (width: number, height: number) =>
    openListLive(env, { answers: startAnswers([card(1, "Episodes", update("Ep. 12 Part 1", "Ep. 12 Part 2"))]) }, { width, height });

  it("shows exactly one form at every width, the boundaries between them included", async () => {
    const { context, page } = await openEpisodes(1280, 800);
    try {
      const cell = page.getByRole("row", { name: /Episodes/ }).locator(".col-version__text");
      const found = await cell.evaluate((el: HTMLElement) => {
        const forms = [...el.querySelectorAll<HTMLElement>(".v-form")];
        const rooms = forms.map((f) => parseFloat(f.style.getPropertyValue("--lo")));
        const shown: Record<string, number[]> = {};
        // Around each form's least width, in steps finer than a pixel.
        for (const room of rooms.filter((r) => r > 0)) {
          for (const width of [room - 2, room - 1.5, room - 1 - 1 / 64, room - 1, room - 0.5, room]) {
            el.style.width = `${width}px`;
            shown[width] = forms.map((f, i) => (f.getBoundingClientRect().width > 0.5 ? i : -1)).filter((i) => i >= 0);
          }
        }
        return { rooms, shown };
      });
      expect(found.rooms).toHaveLength(4);
      for (const [width, forms] of Object.entries(found.shown)) expect(forms, `at ${width} px`).toHaveLength(1);
    } finally {
      await context.close();
    }
  });

  it("shows the form the column holds as the window's width changes", async () => {
    const { context, page } = await openEpisodes(960, 600);
    try {
      expect(await updateSides(page, "Episodes")).toMatchObject({ installed: "…1", latest: "…2" });
      await page.setViewportSize({ width: 1280, height: 800 });
      await expect.poll(async () => (await updateSides(page, "Episodes")).installed).toBe("…Part 1");
      // The whole update where the column holds it: the list area widest, with the inspector beside it.
      await page.setViewportSize({ width: 2400, height: 1000 });
      await expect.poll(async () => (await updateSides(page, "Episodes")).installed).toBe("Ep. 12 Part 1");
      expect(await updateSides(page, "Episodes")).toMatchObject({ latest: "Ep. 12 Part 2", forms: 1 });
    } finally {
      await context.close();
    }
  });
});

describe("a cover tile", () => {
  it("shows the play time only for a game played, and the rating alone for one rated and never played", async () => {
    const games = [
      card(1, "Moonwell", { rating: 4 }),
      card(2, "Cinder Road", { playtimeSecs: 3600, lastPlayed: 1_700_000_000 }),
      card(3, "Tidewater Hall", { playtimeSecs: 30, lastPlayed: 1_700_000_000, rating: 2 }),
      card(4, "Glasswing", {}),
    ];
    const { context, page } = await openListLive(env, { answers: startAnswers(games) }, { width: 1280, height: 800 });
    try {
      await page.getByRole("button", { name: "Covers" }).click();
      const tiles = page.getByRole("listbox", { name: "Games" });
      const meta = async (title: string) => {
        const tile = tiles.getByRole("option", { name: new RegExp(title) });
        await tile.waitFor();
        return {
          time: await tile.getByTitle("Play time").allInnerTexts(),
          stars: await tile.getByRole("img", { name: /^Rated \d of 5$/ }).count(),
          lines: await tile.locator(".tile__line").count(),
        };
      };
      expect(await meta("Moonwell")).toEqual({ time: [], stars: 1, lines: 2 });
      expect(await meta("Cinder Road")).toEqual({ time: ["1h"], stars: 0, lines: 2 });
      expect(await meta("Tidewater Hall")).toEqual({ time: ["<1m"], stars: 1, lines: 2 });
      expect(await meta("Glasswing")).toEqual({ time: [], stars: 0, lines: 1 });
      // The rating keeps the right end of its line with or without a play time.
      const right = (title: string) =>
        tiles
          .getByRole("option", { name: new RegExp(title) })
          .evaluate((t) => t.querySelector(".tile__line--meta")!.getBoundingClientRect().right - t.querySelector(".mini-stars")!.getBoundingClientRect().right);
      expect(await right("Moonwell")).toBeCloseTo(await right("Tidewater Hall"), 0);
    } finally {
      await context.close();
    }
  });
});
