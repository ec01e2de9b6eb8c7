// What a list row and a cover tile show when room is short: titles keep their first characters
// before chips, chips show whole or not at all, versions whole wherever the column holds them.

import { describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { badlyCut, firstCharsRoom, shownParts } from "./clipping";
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

describe("the version column", () => {
  it.each(SIZES)("shows versions whole wherever the column holds them, at %i×%i", async (width, height) => {
    const { context, page } = await openAll(width, height);
    try {
      const grid = page.getByRole("grid", { name: "Games" });
      for (const title of ["Second Bloom", "The Long Thaw", "Eva"]) {
        const text = grid.getByRole("row", { name: new RegExp(title) }).locator(".col-version__text");
        const sides = await text.evaluate((e) => [e, ...e.querySelectorAll(".v-old, .v-new")].map((s) => s.scrollWidth - s.clientWidth));
        expect(sides, title).toEqual(sides.map(() => 0));
      }
      expect(await grid.getByRole("row", { name: /Second Bloom/ }).locator(".col-version__text").innerText()).toMatch(/^0\.5\s*0\.6$/);
      // Where the column can't hold both, they are cut with an ellipsis and read whole on hover.
      const long = grid.getByRole("row", { name: /Apartment Seven/ }).locator(".col-version__text");
      expect(await long.getAttribute("title")).toBe("v0.13.9.7 Public Beta → Ch. 7 Part 2 Extended Edition");
      expect(await badlyCut(grid)).toEqual([]);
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
