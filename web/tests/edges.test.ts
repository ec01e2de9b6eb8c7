// The page at its edges: the smallest window, long and non-Latin text, refused commands,
// Linux paths, contrast in both schemes, and drawing while the window or list moves fast.

import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { badlyCut } from "./clipping";
import { lowContrast } from "./contrast";
import { openList, useBrowser, type OpenOptions } from "./harness";
import { card, notice, openListLive, startAnswers } from "./host";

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
      await row(page, "Marrow & Co.").click();
      const folder = page.locator('.facts dt:text-is("Folder") + dd .facts__path');
      expect(await folder.textContent()).toBe("~/Games/Marrow  Co");
    });
  });
});

describe("contrast", () => {
  it.each(["dark", "light"] as const)("every text reaches 4.5:1 in the %s scheme", async (scheme) => {
    await withPage({ scheme }, async (page) => {
      await showAll(page);
      // A game with an update shows the amber button; the list shows every standing and chip.
      await row(page, "Paper Crowns").click();
      await page.locator(".act--amber").waitFor();
      expect(await lowContrast(page)).toEqual([]);
    });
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
      await row(page, "Seeded game 1414").click();
      expect(await badlyCut(page.getByRole("grid", { name: "Games" }))).toEqual([]);
      expect(await badlyCut(page.getByRole("complementary"))).toEqual([]);
    } finally {
      await context.close();
    }
  });

  it.each(SIZES)("keep titles and developers readable beside chips, at %i×%i", async (width, height) => {
    const { context, page } = await openEdges({ width, height });
    try {
      const widths = await page.locator(".col-title__name, .col-title__dev").evaluateAll((els) =>
        els.map((e) => ({ text: e.textContent, shown: e.clientWidth, whole: e.scrollWidth })),
      );
      for (const w of widths) expect(w.shown, w.text ?? "").toBeGreaterThanOrEqual(Math.min(w.whole, 90));
      // A short title beside two chips shows whole wherever its column is not tiny.
      if (width >= 1280) {
        const seeded = widths.find((w) => w.text === "Seeded game 1414")!;
        expect(seeded.shown).toBeGreaterThanOrEqual(seeded.whole);
      }
    } finally {
      await context.close();
    }
  });
});
