// The inspector, its saves panel and the context menus, in the preview and in a fake host.

import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { FakeHostConfig } from "./fakeHost";
import { badlyCut, drawnText, readsAsPartOf } from "./clipping";
import { openList, selectRow, useBrowser, type OpenOptions } from "./harness";
import { callsOf, card, openListLive, emit, notice, setAnswer, setReject, startAnswers, waitListening } from "./host";

const env = useBrowser();

const open = (opts: OpenOptions = {}) => openList(env, opts);
const openLive = (config: FakeHostConfig, opts: OpenOptions = {}) => openListLive(env, config, opts);

const inspector = (page: Page, title: string) => page.getByRole("complementary", { name: `${title} details` });
const row = (page: Page, title: string) => page.getByRole("row", { name: new RegExp(title) });
const menu = (page: Page) => page.getByRole("menu");
const fact = (page: Page, caption: string) => page.locator(`.facts dt:text-is("${caption}") + dd`);

async function showAll(page: Page) {
  await page.getByRole("button", { name: /^All games/ }).click();
}

describe("the inspector in the preview", () => {
  it("shows each sample game's state, buttons and facts", async () => {
    const { context, page } = await open();
    try {
      await showAll(page);
      const cases: [string, string, string, string | null, string][] = [
        ["Lanterns Over Vell", "Play 0.7", "Mark 0.7 as played", "Deleted it? Mark as not installed", "0.7 is on disk and you haven't played it yet."],
        ["Paper Crowns", "Get update 0.4.0", "Unpacked 0.4.0? Choose its folder", "Deleted it? Mark as not installed", "0.4.0 is out. You have 0.3.1."],
        ["Tidewater Hall", "Get update Ep. 3", "I've installed Ep. 3", "Not on this computer? Mark as not installed", "Ep. 3 is out. You have Ep. 2."],
        ["Ninefold", "Locate game folder…", "Mark as not installed", null, "You've played everything up to 0.2."],
        ["The Long Thaw", "Play", "Mark as not installed", null, "Finished, and the developer has finished it too."],
        ["Glasswing", "Download 0.3", "I've installed 0.3", null, "0.3 is out. Nothing on disk yet."],
      ];
      for (const [title, primary, secondary, link, line] of cases) {
        await row(page, title).click();
        const pane = inspector(page, title);
        await pane.waitFor();
        expect(await pane.locator(".inspector__do .act").textContent()).toBe(primary);
        expect(await pane.locator(".inspector__do .tool").textContent()).toBe(secondary);
        expect(await pane.locator(".inspector__state-line").textContent()).toBe(line);
        expect(await pane.locator(".inspector__not-here").allTextContents()).toEqual(link ? [link] : []);
        expect(await pane.getAttribute("data-game")).toMatch(/^9001\d\d$/);
      }
      // Completed games count their latest version as on disk, and the plain action has no icon.
      await selectRow(page, "The Long Thaw");
      expect(await fact(page, "On disk").textContent()).toBe("1.0");
      expect(await inspector(page, "The Long Thaw").locator(".inspector__do .tool svg").count()).toBe(0);
      expect(await fact(page, "Thread").textContent()).toBe("#900109");
      await selectRow(page, "Ninefold");
      expect(await fact(page, "Folder").textContent()).toBe("Locate…");
      await selectRow(page, "Marrow & Co.");
      // The folder takes a line of its own below its caption's, where its link stays.
      expect(await fact(page, "Folder").textContent()).toBe("~/Games/Marrow  Co");
      const middle = async (l: ReturnType<Page["locator"]>) => ((b) => b.y + b.height / 2)((await l.boundingBox())!);
      const caption = await middle(page.locator('.facts dt:text-is("Folder")'));
      expect(Math.abs((await middle(page.locator(".facts").getByRole("button", { name: "Change" }))) - caption)).toBeLessThan(3);
      expect(await middle(fact(page, "Folder"))).toBeGreaterThan(caption + 10);
      expect(await fact(page, "Engine").textContent()).toBe("HTML");
    } finally {
      await context.close();
    }
  });

  it("shows sample saves: four of seven, the places, and backups that restore on a second click", async () => {
    const { context, page } = await open();
    try {
      const saves = page.getByRole("region", { name: "Saves" });
      await saves.locator(".save").first().waitFor();
      expect(await saves.locator(".saves__title").textContent()).toBe("Saves7");
      expect(await saves.locator(".save__slot").allTextContents()).toEqual(["Auto 1", "Auto 2", "Quick 1", "Page 1, slot 1"]);
      expect(await saves.locator(".save__meta").first().textContent()).toBe("14 min ago · v0.7");
      await saves.getByText("and 3 more").waitFor();
      expect(await saves.locator(".where__label").allTextContents()).toEqual(["Ren'Py, in the game's folder", "Ren'Py, in AppData"]);
      expect(await saves.locator(".where__label").first().getAttribute("title")).toBe("/home/you/Games/Lanterns Over Vell/game/saves");
      expect(await saves.locator(".backups__title").textContent()).toBe("Backups3");
      expect(await saves.locator(".backup__meta").allTextContents()).toEqual([
        "after playing · 8 files · 0.7",
        "after playing · 8 files · 0.7",
        "before an update · 8 files",
      ]);

      const restore = saves.locator(".backup").first().getByRole("button");
      await restore.click();
      expect(await restore.textContent()).toBe("Click to confirm");
      await page.locator(".inspector__title").click();
      expect(await restore.textContent()).toBe("Restore");
      await restore.click();
      await restore.click();
      await notice(page).getByText("That works in the desktop app, not in this browser preview.").waitFor();

      // A game without a folder has no sample saves.
      await row(page, "Tidewater Hall").click();
      await saves.getByText("Saves and backups show in the desktop app.").waitFor();
      expect(await saves.locator(".save").count()).toBe(0);
    } finally {
      await context.close();
    }
  });
});

describe("context menus", () => {
  it("opens a game's menu on its row, moves with wrapping keys and rates with a digit", async () => {
    const { context, page } = await open();
    try {
      // The shown game's pane is scrolled down; showing another game must not close the menu.
      await page.locator(".inspector__scroll").evaluate((el) => (el.scrollTop = el.scrollHeight));
      await row(page, "The Ashgrove Pact").click({ button: "right" });
      await inspector(page, "The Ashgrove Pact").waitFor();
      const items = menu(page).getByRole("menuitem");
      expect(await items.allTextContents()).toEqual([
        "Play Ch. 4Enter",
        "Open thread on F95zoneMiddle-click",
        "Open folder",
        "Mark Ch. 4 as played",
        "Mark as not installed",
        "Change its folder…",
        "Copy thread link",
        "Remove from library",
      ]);
      const active = () => menu(page).locator(".cmenu__item--active .cmenu__label").allTextContents();
      await page.keyboard.press("ArrowUp");
      expect(await active()).toEqual(["Remove from library"]);
      await page.keyboard.press("ArrowDown");
      expect(await active()).toEqual(["Play Ch. 4"]);
      await page.keyboard.press("End");
      await page.keyboard.press("Enter");
      expect(await active()).toEqual(["Remove it? Click again"]);
      // It waits as long as the menu stays open.
      await page.keyboard.press("Home");
      await page.keyboard.press("ArrowUp");
      expect(await active()).toEqual(["Remove it? Click again"]);

      // The Ashgrove Pact is rated 5 in the preview: 5 clears it, which the preview answers with a notice.
      await page.keyboard.press("5");
      await menu(page).waitFor({ state: "detached" });
      await notice(page).getByText("Rating works in the desktop app.").waitFor();

      // Shift+F10 opens the shown game's menu beside its row, once.
      await page.locator(".main__title").click();
      await page.keyboard.press("Shift+F10");
      await menu(page).waitFor();
      // Where it comes to rest: it slides in by a few pixels as it opens.
      await menu(page).evaluate((el) => Promise.all(el.getAnimations().map((a) => a.finished)));
      const r = (await row(page, "The Ashgrove Pact").boundingBox())!;
      const m = (await menu(page).boundingBox())!;
      expect(Math.round(m.x)).toBe(Math.round(r.x + 72));
      expect(Math.round(m.y)).toBe(Math.round(r.y + r.height - 4));
      expect(await menu(page).locator(".cmenu__title").textContent()).toBe("The Ashgrove Pact");
      await page.keyboard.press("Escape");
      await menu(page).waitFor({ state: "detached" });
    } finally {
      await context.close();
    }
  });

  it("keeps a menu opened near the corner inside the window", async () => {
    const { context, page } = await open({ width: 1000, height: 700 });
    try {
      await page.mouse.click(990, 690, { button: "right" });
      await menu(page).waitFor();
      await menu(page).evaluate((el) => Promise.all(el.getAnimations().map((a) => a.finished)));
      const m = (await menu(page).boundingBox())!;
      expect(m.x + m.width).toBeLessThanOrEqual(990);
      expect(m.x).toBeGreaterThanOrEqual(4);
      expect(m.y + m.height).toBeLessThanOrEqual(696);
      expect(m.y).toBeGreaterThanOrEqual(4);
      // Over the status bar there is no layout choice.
      expect(await menu(page).getByRole("menuitemradio").count()).toBe(0);
      await page.mouse.click(20, 300);
      await menu(page).waitFor({ state: "detached" });

      await page.locator(".main__body").click({ button: "right", position: { x: 200, y: 400 } });
      await menu(page).getByRole("menuitemradio", { name: "View as covers" }).click();
      await page.locator(".grid").waitFor();
    } finally {
      await context.close();
    }
  });

  it("leaves text fields their own menu and offers Copy over selected text", async () => {
    const { context, page } = await open();
    try {
      const prevented = (selector: string) =>
        page.evaluate((s) => {
          const el = document.querySelector(s)!;
          const e = new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 10, clientY: 10 });
          el.dispatchEvent(e);
          return e.defaultPrevented;
        }, selector);
      expect(await prevented(".notes__field")).toBe(false);
      expect(await prevented(".search__input")).toBe(false);
      expect(await menu(page).count()).toBe(0);

      await fact(page, "Latest").dblclick();
      await fact(page, "Latest").click({ button: "right" });
      const first = menu(page).getByRole("menuitem").first();
      expect(await first.textContent()).toBe("CopyCtrl+C");
      await page.keyboard.press("Escape");

      // While a dialog is open, no menu and no native menu.
      await page.keyboard.press("Control+n");
      await page.getByRole("dialog", { name: "Add a game" }).waitFor();
      expect(await prevented(".dialog__title")).toBe(true);
      expect(await menu(page).count()).toBe(0);
    } finally {
      await context.close();
    }
  });

  it("follows the light scheme and drops motion when asked", async () => {
    const { context, page } = await open({ scheme: "light", reducedMotion: "reduce" });
    try {
      expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe("rgb(242, 242, 243)");
      await row(page, "Paper Crowns").click({ button: "right" });
      const style = await menu(page).evaluate((el) => {
        const s = getComputedStyle(el);
        return [s.animationName, s.backgroundColor];
      });
      expect(style).toEqual(["none", "rgb(232, 232, 234)"]);
      const live = page.locator(".tool").first();
      expect(await live.evaluate((el) => getComputedStyle(el).transitionDuration)).toMatch(/^0s/);
    } finally {
      await context.close();
    }
  });
});

describe("the game menu with long versions", () => {
  const up = (installed: string, latest: string, folder: string | null) => ({ standing: { kind: "updateAvailable", installed, latest }, latestVersion: latest, folder });
  const patch = (store: string) => `v0.14.2.1 Public Beta Extended Edition with the Winter Patch (${store})`;
  const build = (day: number) => `Complete Edition with every DLC, the gallery unlocker, the extended epilogue, the artbook, the soundtrack and the commentary, Windows build 2024.05.${day}`;
  const [steam, itch, old, now] = [patch("Steam"), patch("Itch"), build(17), build(18)];
  // Each game and the items of its menu that name a version: the words before, the version,
  // the one it is told from (none when there is none to tell it from), the words after.
  const GAMES: [ReturnType<typeof card>, [string, string, string | null, string][]][] = [
    [
      card(1, "Winter Patch", up(steam, itch, "/games/Winter Patch")),
      [
        ["Get ", itch, steam, " on F95zone"],
        ["Play ", steam, itch, ", the one you have"],
        ["Unpacked ", itch, steam, "? Choose its folder…"],
        ["I've installed ", itch, steam, ""],
      ],
    ],
    [card(2, "Last Character", up(old, now, null)), [["Get ", now, old, " on F95zone"], ["I've installed ", now, old, ""]]],
    [card(3, "New Build", { latestVersion: now, standing: { kind: "newToPlay", version: now } }), [["Play ", now, null, ""], ["Mark ", now, null, " as played"]]],
  ];

  it("keeps what tells each version apart, the item's words whole, and the whole label on hover and by name", async () => {
    expect(old.length).toBe(150);
    const { context, page } = await openLive({ answers: startAnswers(GAMES.map(([g]) => g)) }, { width: 960, height: 600 });
    try {
      for (const [game, items] of GAMES) {
        await row(page, game.title).click({ button: "right" });
        for (const [before, version, other, after] of items) {
          const whole = before + version + after;
          const item = menu(page).getByRole("menuitem", { name: whole });
          expect(await item.count(), whole).toBe(1);
          const label = item.locator(".cmenu__label");
          const [drawn] = await drawnText(label);
          // The stylesheet cuts nothing: the label fits as drawn.
          expect(drawn, whole).toBe(await label.textContent());
          if (drawn === whole) continue;
          expect(drawn.startsWith(before) && drawn.endsWith(after), drawn).toBe(true);
          const shown = drawn.slice(before.length, drawn.length - after.length);
          if (other !== null) expect(readsAsPartOf(shown, other), drawn).toBe(false);
          expect(await label.getAttribute("title"), drawn).toBe(whole);
        }
        expect(await badlyCut(menu(page))).toEqual([]);
        await page.keyboard.press("Escape");
        await menu(page).waitFor({ state: "detached" });
      }
    } finally {
      await context.close();
    }
  });
});

/** A saves view made when asked, so its ages read the same whenever a test runs. */
const savesView = () => ({
  located: true,
  supported: true,
  locations: [
    { label: "Ren'Py, in the game's folder", path: "/games/Amber Coast/game/saves", exists: true },
    { label: "Ren'Py, in the home folder", path: "/home/me/.renpy/amber", exists: false },
    { label: "Steam cloud", path: null, exists: false },
  ],
  saves: Array.from({ length: 5 }, (_, k) => ({
    file: `${k + 1}-1-LT1.save`,
    slot: `Page 1, slot ${k + 1}`,
    name: k === 0 ? "The harbour" : null,
    // Half a minute to spare for the page to load.
    savedAt: Math.floor(Date.now() / 1000) - 630,
    version: k === 0 ? "v1.0" : null,
    thumb: null,
    location: 0,
  })),
  backups: [
    { id: "b1", created: Math.floor(Date.now() / 1000) - 3600, reason: "manual", version: null, files: 1 },
    { id: "b2", created: Math.floor(Date.now() / 1000) - 7200, reason: "beforeRestore", version: "0.9", files: 3 },
  ],
});

const LIBRARY = [
  card(1, "Amber Coast", { notes: "Route A", rating: 3 }),
  card(2, "Broken Lantern", { running: true, standing: { kind: "updateAvailable", installed: "0.9", latest: "1.0" } }),
];

function liveConfig(over: Record<string, unknown> = {}): FakeHostConfig {
  return {
    answers: startAnswers(LIBRARY, {
      saves: savesView(),
      set_rating: null,
      set_notes: null,
      remove_game: null,
      restore_backup: { files: 3, failed: [] },
      back_up_now: { id: "b3", created: 1, reason: "manual", version: null, files: 2 },
      open_save_folder: null,
      ...over,
    }),
  };
}

describe("the inspector in the desktop host", () => {

  it.each([
    ["all came back", { files: 1, failed: [] }, "Restored 1 file. What was there before is backed up too."],
    ["some could not", { files: 1, failed: ["a.save"] }, "Restored 1 file; 1 couldn't be: a.save"],
  ])("counts a restore in words when %s", async (_, answer, text) => {
    const { context, page } = await openLive(liveConfig({ restore_backup: answer }));
    try {
      const restore = inspector(page, "Amber Coast").locator(".backup").first().getByRole("button");
      await restore.click();
      await restore.click();
      await notice(page).getByText(text).waitFor();
    } finally {
      await context.close();
    }
  });

  it("says where saves will show while the game runs, and reads them when its session ends", async () => {
    const running = card(1, "Amber Coast", { running: true });
    const empty = { ...savesView(), saves: [], backups: [] };
    const { context, page } = await openLive({ answers: startAnswers([running], { saves: empty }) });
    try {
      const saves = inspector(page, "Amber Coast").getByRole("region", { name: "Saves" });
      await saves.getByText("Saves appear here when you close the game.").waitFor();
      await waitListening(page, "library:changed");
      await setAnswer(page, "saves", savesView());
      await setAnswer(page, "library", [{ ...running, running: false }]);
      await emit(page, "library:changed", null);
      await saves.getByText("and 1 more").waitFor();
    } finally {
      await context.close();
    }
  });
  it("rates, keeps notes as typed, and removes on a second click", async () => {
    const { context, page } = await openLive(liveConfig());
    try {
      const pane = inspector(page, "Amber Coast");
      const stars = pane.getByRole("group", { name: "Rated 3 of 5" });
      expect(await stars.getByRole("button", { name: "Clear the 3-star rating" }).getAttribute("aria-pressed")).toBe("true");
      await stars.getByRole("button", { name: "Rate 4 of 5" }).click();
      await stars.getByRole("button", { name: "Clear the 3-star rating" }).click();
      await expect.poll(() => callsOf(page, "set_rating")).toEqual([
        { id: 1, rating: 4 },
        { id: 1, rating: 0 },
      ]);

      const notes = pane.getByRole("textbox", { name: "Notes" });
      expect(await notes.inputValue()).toBe("Route A");
      await notes.fill("Route A   ");
      await notes.blur();
      await notes.fill(" x ");
      await notes.blur();
      await expect.poll(() => callsOf(page, "set_notes")).toEqual([{ id: 1, notes: " x " }]);

      const remove = pane.getByRole("button", { name: "Remove from library" });
      await remove.click();
      await pane.getByRole("button", { name: "Click again to remove Amber Coast" }).waitFor();
      await notes.focus();
      await pane.getByRole("button", { name: "Remove from library" }).click();
      await pane.getByRole("button", { name: "Click again to remove Amber Coast" }).click();
      await expect.poll(() => callsOf(page, "remove_game")).toEqual([{ id: 1 }]);
    } finally {
      await context.close();
    }
  });

  it("reads the saves view: four saves, the places, backups, and restores on a second click", async () => {
    const { context, page } = await openLive(liveConfig());
    try {
      const saves = inspector(page, "Amber Coast").getByRole("region", { name: "Saves" });
      await saves.getByText("and 1 more").waitFor();
      expect(await saves.locator(".save").count()).toBe(4);
      expect(await saves.locator(".save__meta").allTextContents()).toEqual([
        "10 min ago · v1.0",
        "10 min ago",
        "10 min ago",
        "10 min ago",
      ]);
      expect(await saves.locator(".where__line").allTextContents()).toEqual([
        "Ren'Py, in the game's folderOpen",
        "Ren'Py, in the home foldernot saved yet",
        "Steam cloud",
      ]);
      await saves.getByRole("button", { name: "Open" }).click();
      await expect.poll(() => callsOf(page, "open_save_folder")).toEqual([{ id: 1, index: 0 }]);

      const restore = saves.locator(".backup").nth(1).getByRole("button");
      expect(await restore.getAttribute("title")).toBe("Puts these saves back. What's there now is backed up first.");
      await restore.click();
      await restore.click();
      await notice(page).getByText("Restored 3 files. What was there before is backed up too.").waitFor();
      expect(await callsOf(page, "restore_backup")).toEqual([{ id: 1, backupId: "b2" }]);

      await saves.getByRole("button", { name: "Back up now" }).click();
      await notice(page).getByText("Backed up 2 files of Amber Coast's saves.").waitFor();

      // The view reloads on saves:changed for this game only.
      await waitListening(page, "saves:changed");
      const before = (await callsOf(page, "saves")).length;
      await setAnswer(page, "saves", { ...savesView(), saves: [], backups: [] });
      await emit(page, "saves:changed", 2);
      await emit(page, "saves:changed", 1);
      await saves.getByText("No saves yet. Veskaro backs them up after each time you play.").waitFor();
      expect((await callsOf(page, "saves")).length).toBe(before + 1);

      // A failed load shows in the panel; the panel keeps working after the next change.
      await setReject(page, "saves", { message: "The saves folder can't be read." });
      await emit(page, "saves:changed", 1);
      await saves.getByText("The saves folder can't be read.").waitFor();
    } finally {
      await context.close();
    }
  });

  it("holds still while the game runs", async () => {
    const { context, page } = await openLive(liveConfig());
    try {
      await page.getByRole("row", { name: /Broken Lantern/ }).click();
      const pane = inspector(page, "Broken Lantern");
      const primary = pane.locator(".inspector__do .act");
      expect(await primary.textContent()).toBe("Playing…");
      expect(await primary.isDisabled()).toBe(true);
      expect(await pane.locator(".inspector__state-line").textContent()).toBe(
        "Running since you started it from Veskaro. Playtime is counted until it closes.",
      );
      expect(await pane.locator(".inspector__not-here").count()).toBe(0);
      await pane.locator(".backup").first().waitFor();
      expect(await pane.getByRole("button", { name: "Back up now" }).isDisabled()).toBe(true);
      expect(await pane.locator(".backup button").first().isDisabled()).toBe(true);

      // The game menu agrees: nothing that would disturb the running game.
      await page.getByRole("row", { name: /Broken Lantern/ }).click({ button: "right" });
      expect(await menu(page).getByRole("menuitem", { name: "Playing now" }).isDisabled()).toBe(true);
      expect(await menu(page).getByRole("menuitem", { name: "Remove from library" }).isDisabled()).toBe(true);
      expect(await menu(page).getByRole("menuitem", { name: "Mark as not installed" }).count()).toBe(0);
    } finally {
      await context.close();
    }
  });

  it("gives dates of another year with their year in the list, the facts, the saves and the backups", async () => {
    // Dec 15, noon: a game played on Nov 10 last year, another on Mar 5 this year.
    const secs = (y: number, mo: number, d: number, h = 12, mi = 0) => new Date(y, mo - 1, d, h, mi).getTime() / 1000;
    const now = secs(2026, 12, 15) * 1000;
    const games = [
      card(1, "Amber Coast", { playtimeSecs: 5400, lastPlayed: secs(2025, 11, 10) }),
      card(2, "Broken Lantern", { playtimeSecs: 600, lastPlayed: secs(2026, 3, 5) }),
    ];
    const view = {
      ...savesView(),
      saves: [
        { ...savesView().saves[0], savedAt: secs(2025, 12, 15), version: "v0.14.2.1 Public Beta" },
        { ...savesView().saves[1], savedAt: secs(2026, 3, 5) },
      ],
      backups: [
        { id: "b1", created: secs(2026, 3, 5, 9, 7), reason: "manual", version: null, files: 1 },
        { id: "b2", created: secs(2025, 11, 10, 14, 7), reason: "afterPlaying", version: "0.9", files: 3 },
      ],
    };
    const { context, page } = await openLive({ answers: startAnswers(games, { saves: view }) }, { clock: now, width: 1600, height: 1000 });
    try {
      const played = (title: string) => row(page, title).locator(".played");
      expect(await played("Amber Coast").innerText()).toBe("1h 30m\nNov 10, 2025");
      expect(await played("Amber Coast").getAttribute("title")).toBe("Last played Nov 10, 2025");
      expect(await played("Broken Lantern").innerText()).toBe("10m\nMar 5");
      expect(await badlyCut(page.getByRole("grid", { name: "Games" }))).toEqual([]);

      const pane = inspector(page, "Amber Coast");
      expect(await fact(page, "Last played").textContent()).toBe("Nov 10, 2025");
      await pane.locator(".backup").first().waitFor();
      expect(await pane.locator(".save__meta").allTextContents()).toEqual(["Dec 15, 2025 · v0.14.2.1 Public Beta", "Mar 5"]);
      expect(await pane.locator(".backup__time").allTextContents()).toEqual(["Mar 5, 09:07", "Nov 10, 2025, 14:07"]);
      expect(await badlyCut(pane)).toEqual([]);
      await pane.locator(".backup").nth(1).click({ button: "right" });
      await menu(page).getByText("Backup, Nov 10, 2025, 14:07").waitFor();
      await page.screenshot({ path: "/tmp/wt52b-dates.png" });
    } finally {
      await context.close();
    }
  });

  const located = (title: string, oldFolder: unknown, backup: unknown) => ({
    card: card(1, title),
    installed: "1.1",
    launchName: "Amber.sh",
    engine: "renPy",
    oldFolder,
    carried: null,
    backup,
  });
  const AMBER_OLD = { name: "Amber-1.0", path: "/games/Amber-1.0", bytes: 2_400_000_000 };

  /** Opens the page and locates Amber Coast, leaving its old folder behind with `backup` as its backup's outcome. */
  async function locateLeaving(backup: unknown) {
    const live = await openLive(liveConfig({ locate_game: located("Amber Coast", AMBER_OLD, backup), bin_old_folder: "Amber-1.0", keep_old_folder: null }));
    const pane = inspector(live.page, "Amber Coast");
    await pane.getByRole("button", { name: "Change" }).click();
    return { ...live, pane };
  }

  it.each([
    ["taken", 0, "Your saves are backed up."],
    ["noSaves", 0, "Veskaro found no saves in it to back up."],
    // A save left out elsewhere stays where it is: the old folder holds none of it.
    ["taken", 1, "Its saves are backed up."],
  ])("offers the old folder (backup %s, %i left out elsewhere) for the Trash without asking, until another locate clears it", async (outcome, skippedElsewhere, line) => {
    const { context, page, pane } = await locateLeaving({ outcome, reason: null, skipped: 0, skippedElsewhere });
    try {
      await pane.getByText(`The old version is still on disk: Amber-1.0, 2.4 GB. ${line}`).waitFor();
      await pane.getByRole("button", { name: "Move it to the Trash" }).click();
      await notice(page).getByText("Moved Amber-1.0 to the Trash.").waitFor();
      expect(await page.getByRole("dialog").count()).toBe(0);
      expect(await pane.locator(".leftover").count()).toBe(0);

      await pane.getByRole("button", { name: "Change" }).click();
      await pane.locator(".leftover").waitFor();
      await pane.getByRole("button", { name: "Keep it" }).click();
      await pane.locator(".leftover").waitFor({ state: "detached" });
      expect(await pane.getByRole("heading", { name: "Amber Coast" }).evaluate((el) => el === document.activeElement)).toBe(true);

      await pane.getByRole("button", { name: "Change" }).click();
      await pane.locator(".leftover").waitFor();
      await setAnswer(page, "locate_game", located("Amber Coast", null, null));
      await pane.getByRole("button", { name: "Change" }).click();
      await pane.locator(".leftover").waitFor({ state: "detached" });
    } finally {
      await context.close();
    }
  });

  const reason = "couldn't create the backup folder: Read-only file system (os error 30)";
  it.each([
    [
      "couldn't be backed up",
      { outcome: "failed", reason, skipped: 0, skippedElsewhere: 0 },
      `Veskaro couldn't back up its saves (${reason}).`,
      "Its saves aren't backed up: Amber Coast's saves in it would go to the Trash too, and be lost once it is emptied.",
    ],
    [
      "didn't fit in the backup",
      { outcome: "taken", reason: null, skipped: 2, skippedElsewhere: 0 },
      "2 saves in it aren't backed up: they don't fit in a backup (256 MiB a save, 2 GiB in all).",
      "2 of Amber Coast's saves in it aren't backed up: they would go to the Trash too, and be lost once it is emptied.",
    ],
  ])("says when the old folder's saves %s, and asks before it goes to the Trash", async (_, backup, line, question) => {
    const { context, page, pane } = await locateLeaving(backup);
    try {
      await pane.getByText(`The old version is still on disk: Amber-1.0, 2.4 GB. ${line}`).waitFor();
      expect(await pane.getByText("Your saves are backed up.").count()).toBe(0);

      const bin = pane.getByRole("button", { name: "Move it to the Trash" });
      const ask = page.getByRole("dialog", { name: "Move Amber-1.0 to the Trash?" });
      // Escape and Cancel keep the folder, and the focus goes back to the button.
      await bin.click();
      await ask.getByText(question).waitFor();
      expect(await ask.getByRole("button", { name: "Cancel" }).evaluate((el) => el === document.activeElement)).toBe(true);
      await page.keyboard.press("Escape");
      await ask.waitFor({ state: "detached" });
      expect(await bin.evaluate((el) => el === document.activeElement)).toBe(true);
      await bin.click();
      await ask.getByRole("button", { name: "Cancel" }).click();
      await ask.waitFor({ state: "detached" });
      expect(await callsOf(page, "bin_old_folder")).toEqual([]);
      await pane.locator(".leftover").waitFor();

      await bin.click();
      await ask.getByRole("button", { name: "Move it to the Trash" }).click();
      await notice(page).getByText("Moved Amber-1.0 to the Trash.").waitFor();
      expect(await callsOf(page, "bin_old_folder")).toEqual([{ id: 1 }]);
      expect(await pane.locator(".leftover").count()).toBe(0);
      // The button went with the notice: the focus is on the pane's heading.
      expect(await pane.getByRole("heading", { name: "Amber Coast" }).evaluate((el) => el === document.activeElement)).toBe(true);
    } finally {
      await context.close();
    }
  });
});

describe("the focus after a folder is located", () => {
  const ETERNUM = card(1, "Eternum", {
    folder: "/home/me/Games/Eternum-0.6",
    latestVersion: "0.7 Public",
    standing: { kind: "updateAvailable", installed: "0.6", latest: "0.7 Public" },
  });
  const NINEFOLD = card(2, "Ninefold", { folder: null, latestVersion: "0.2", standing: { kind: "caughtUp", version: "0.2" } });
  // After the folder change the same places hold buttons that change the game: "Mark 0.7 Public
  // as played" and "Play".
  const LOCATED = [
    { ...ETERNUM, folder: "/home/me/Games/Eternum-0.7_Public-pc", standing: { kind: "newToPlay", version: "0.7 Public" } },
    { ...NINEFOLD, folder: "/home/me/Games/Ninefold-0.2" },
  ];
  const answer = (game: ReturnType<typeof card>) => ({ card: game, installed: "0.7 Public", launchName: "Game.sh", engine: "renPy", oldFolder: null, carried: null, backup: null });

  const openTwo = () =>
    openLive({ answers: startAnswers([ETERNUM, NINEFOLD], { locate_game: answer(LOCATED[0]), play: null, mark_played: null, open_folder: null }) }, { width: 960, height: 600 });
  // A button's whole label, which a cut one names to assistive technology.
  const focused = (page: Page) =>
    page.evaluate(() => `${document.activeElement?.tagName} ${document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.textContent}`);
  const commands = (page: Page) => page.evaluate(() => (window as any).__host.calls.map((c: { name: string }) => c.name).join(" "));

  const secondary = (page: Page) => inspector(page, "Eternum").locator(".inspector__do .tool");
  const ninefold = async (page: Page) => {
    await showAll(page);
    await row(page, "Ninefold").click();
    return inspector(page, "Ninefold");
  };

  it.each<[string, (page: Page) => Promise<unknown>, string]>([
    ["Enter on “Unpacked 0.7 Public? Choose its folder”", (page) => secondary(page).press("Enter"), "Eternum"],
    ["the folder's Change link", (page) => page.locator(".facts").getByRole("button", { name: "Change" }).click(), "Eternum"],
    [
      "the game menu",
      async (page) => {
        await row(page, "Eternum").click({ button: "right" });
        await menu(page).getByRole("menuitem", { name: "Unpacked 0.7 Public? Choose its folder…" }).click();
      },
      "Eternum",
    ],
    ["“Locate game folder…”", async (page) => (await ninefold(page)).getByRole("button", { name: "Locate game folder…" }).press("Enter"), "Ninefold"],
    ["the tool button “Locate…”", async (page) => (await ninefold(page)).locator(".inspector__tools").getByRole("button").last().click(), "Ninefold"],
    ["the folder's Locate link", async (page) => (await ninefold(page)).locator(".facts").getByRole("button", { name: "Locate…" }).click(), "Ninefold"],
    ["Enter in the list", async (page) => (await ninefold(page), page.keyboard.press("Enter")), "Ninefold"],
    ["the row's Locate button", async (page) => (await ninefold(page), row(page, "Ninefold").getByRole("button", { name: "Locate" }).click()), "Ninefold"],
  ])("leaves it where Enter changes nothing, after %s", async (_, start, title) => {
    const { context, page } = await openTwo();
    try {
      await waitListening(page, "library:changed");
      await setAnswer(page, "locate_game", answer(LOCATED.find((g) => g.title === title)!));
      await setAnswer(page, "library", LOCATED);
      await start(page);
      await notice(page).getByText("Found Game.sh (Ren'Py). On disk: 0.7 Public.").waitFor();
      await emit(page, "library:changed", null);
      const pane = inspector(page, title);
      await pane.getByRole("button", { name: title === "Eternum" ? "Mark 0.7 Public as played" : "Play" }).waitFor();

      expect(await focused(page)).toBe(`H2 ${title}`);
      const before = await commands(page);
      await page.keyboard.press("Enter");
      expect(await commands(page)).toBe(before);
    } finally {
      await context.close();
    }
  });

  it("stays on the button after a cancelled picker, and leaves it after a failure", async () => {
    const { context, page } = await openTwo();
    try {
      await setAnswer(page, "locate_game", null);
      await secondary(page).press("Enter");
      await expect.poll(() => callsOf(page, "locate_game")).toHaveLength(1);
      // Nothing changed: the button still chooses the folder, and Enter asks again.
      expect(await focused(page)).toBe("BUTTON Unpacked 0.7 Public? Choose its folder");
      await setReject(page, "locate_game", "Couldn't find anything to launch in /tmp/x. Pick the folder the game was unpacked into.");
      await page.keyboard.press("Enter");
      await notice(page).getByText(/^Couldn't find anything to launch/).waitFor();
      // A failure may come after the folder was stored: the button may mean something else now.
      expect(await focused(page)).toBe("H2 Eternum");
      expect(await callsOf(page, "locate_game")).toHaveLength(2);
    } finally {
      await context.close();
    }
  });

  // The pane follows the list a frame later: an answer that comes first must not leave the focus
  // on the heading of the game the pane is about to drop.
  it("gives it to the located game's heading when the answer comes before the pane shows the game", async () => {
    const { context, page } = await openTwo();
    try {
      await setAnswer(page, "locate_game", answer(LOCATED[1]));
      await showAll(page);
      // Ninefold chosen and Enter pressed in the list before a frame is painted.
      const shownAtEnter = await page.evaluate(async () => {
        const list = document.querySelector<HTMLElement>('[aria-label="Games"]')!;
        list.focus();
        [...list.querySelectorAll<HTMLElement>('[role="row"]')].find((r) => r.textContent?.includes("Ninefold"))!.click();
        await new Promise((go) => setTimeout(go, 0));
        const shown = document.querySelector(".inspector")?.getAttribute("aria-label");
        list.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
        return shown;
      });
      expect(shownAtEnter).toBe("Eternum details");
      await notice(page).getByText("Found Game.sh (Ren'Py). On disk: 0.7 Public.").waitFor();
      await inspector(page, "Ninefold").waitFor();
      expect(await focused(page)).toBe("H2 Ninefold");
    } finally {
      await context.close();
    }
  });

  const LANTERNS = card(3, "Lanterns", {
    folder: "/home/me/Games/Lanterns-1.0",
    latestVersion: "1.1",
    standing: { kind: "updateAvailable", installed: "1.0", latest: "1.1" },
  });

  // Located, Eternum has no update left to install and leaves the Updates list with its details.
  it.each([
    ["to the next game's heading", [ETERNUM, LANTERNS], "H2 Lanterns"],
    ["to the first stop near the emptied list", [ETERNUM], "BUTTON List"],
  ])("moves it %s when the located game leaves the list", async (_, games, expected) => {
    const { context, page } = await openLive({ answers: startAnswers(games, { locate_game: answer(LOCATED[0]) }) }, { width: 960, height: 600 });
    try {
      await waitListening(page, "library:changed");
      await setAnswer(page, "library", [LOCATED[0], ...games.slice(1)]);
      await page.getByRole("button", { name: /^Updates/ }).click();
      await secondary(page).press("Enter");
      await notice(page).getByText("Found Game.sh (Ren'Py). On disk: 0.7 Public.").waitFor();
      expect(await focused(page)).toBe("H2 Eternum");
      await emit(page, "library:changed", null);
      await row(page, "Eternum").waitFor({ state: "detached" });
      await (games.length > 1 ? inspector(page, "Lanterns") : page.getByText("Select a game to see its details.")).waitFor();
      expect(await focused(page)).toBe(expected);
    } finally {
      await context.close();
    }
  });
});

describe("the pane at 960×600 with scrollbars that take room, as the window's do", () => {
  const bars = useBrowser({ scrollbars: true });
  const NAME = "Chad route – after the lake, before the festival";
  const view = savesView();
  const saves = { ...view, saves: view.saves.map((save, k) => (k === 0 ? { ...save, name: NAME } : save)) };
  // Each game and the labels its pane draws whatever the versions: all whole on one line.
  const GAMES: [ReturnType<typeof card>, string[]][] = [
    [card(1, "Amber Coast"), ["Deleted it? Mark as not installed", "Play 1.0", "Mark 1.0 as played", "Open thread", "Open folder", "Back up now", "Restore", "Remove from library"]],
    [card(2, "Ninefold", { folder: null, latestVersion: "0.2", standing: { kind: "caughtUp", version: "0.2" } }), ["Locate game folder…", "Mark as not installed", "Open thread", "Locate…"]],
    [card(3, "Lantern", { latestVersion: "1.1", standing: { kind: "updateAvailable", installed: "1.0", latest: "1.1" } }), ["Get update 1.1", "Deleted it? Mark as not installed", "Open folder"]],
  ];

  it("draws its fixed labels whole while the pane scrolls, and a cut save name whole on hover", async () => {
    const { context, page } = await openListLive(bars, { answers: startAnswers(GAMES.map(([game]) => game), { saves }) }, { width: 960, height: 600 });
    try {
      await showAll(page);
      for (const [game, labels] of GAMES) {
        await selectRow(page, game.title);
        const pane = inspector(page, game.title);
        await pane.locator(".save").first().waitFor();
        const scroll = pane.locator(".inspector__scroll");
        expect(await scroll.evaluate((el) => el.scrollHeight > el.clientHeight && (el as HTMLElement).offsetWidth - el.clientWidth >= 10), game.title).toBe(true);
        for (const label of labels) {
          const button = pane.getByRole("button", { name: label, exact: true }).first();
          expect((await button.textContent())?.trim(), label).toBe(label);
          // Neither the button nor any text in it runs past its box.
          expect(await button.evaluate((el) => [el, ...el.querySelectorAll("*")].every((e) => e.scrollWidth <= e.clientWidth)), label).toBe(true);
        }
        // The full-width buttons leave room to spare, for a font that draws a few px wider (the
        // tools beside each other go one to a line instead).
        const spare = await pane.locator(".inspector__do button").evaluateAll((els, fixed) =>
          els
            .filter((el) => fixed.includes(el.textContent!.trim()))
            .map((el) => {
              const b = el as HTMLElement;
              const width = b.getBoundingClientRect().width;
              b.style.cssText = "flex: none; width: max-content; align-self: flex-start";
              const least = b.getBoundingClientRect().width;
              b.style.cssText = "";
              return [b.textContent!.trim(), width - least >= 4] as const;
            }),
        labels);
        expect(spare, game.title).toEqual(spare.map(([label]) => [label, true]));
        const name = pane.locator(".save__name").first();
        expect((await drawnText(name))[0]).toMatch(/^Chad route.*…$/);
        expect(await name.getAttribute("title")).toBe(NAME);
        expect(await badlyCut(pane), game.title).toEqual([]);
      }
    } finally {
      await context.close();
    }
  });
});

describe("the pane's buttons and facts with long versions", () => {
  const up = (installed: string, latest: string) => ({ standing: { kind: "updateAvailable", installed, latest }, latestVersion: latest });
  // Each game, the version its labels name beside the one on disk, and its two buttons' labels as
  // words before, the version, and words after.
  const GAMES: [ReturnType<typeof card>, string | null, [string, string, string][]][] = [
    [card(1, "Episodes", up("Ep. 12 Part 1", "Ep. 12 Part 2")), "Ep. 12 Part 1", [["Get update ", "Ep. 12 Part 2", ""], ["Unpacked ", "Ep. 12 Part 2", "? Choose its folder"]]],
    [card(2, "Betas", up("v0.13.0 Public", "v0.14.2.1 Public Beta")), "v0.13.0 Public", [["Get update ", "v0.14.2.1 Public Beta", ""], ["Unpacked ", "v0.14.2.1 Public Beta", "? Choose its folder"]]],
    [card(3, "Chapters", { ...up("Chapter 2 v0.8.4", "Chapter 3 v0.9.1"), folder: null }), "Chapter 2 v0.8.4", [["Get update ", "Chapter 3 v0.9.1", ""], ["I've installed ", "Chapter 3 v0.9.1", ""]]],
    [card(4, "To Download", { latestVersion: "Chapter 3 v0.9.1", standing: { kind: "notInstalled" }, folder: null }), null, [["Download ", "Chapter 3 v0.9.1", ""], ["I've installed ", "Chapter 3 v0.9.1", ""]]],
    [card(5, "Seasons", { latestVersion: "Season 2 Episode 5", standing: { kind: "newToPlay", version: "Season 2 Episode 5" } }), null, [["Play ", "Season 2 Episode 5", ""], ["Mark ", "Season 2 Episode 5", " as played"]]],
    [card(6, "No Folder", { latestVersion: "v0.14.2.1 Public Beta", standing: { kind: "caughtUp", version: "v0.14.2.1 Public Beta" }, folder: null }), null, [["Locate game folder…", "", ""], ["Mark as not installed", "", ""]]],
  ];

  it.each([
    [960, 600],
    [1280, 800],
  ])("keep one line each, the version giving way first, and read whole on hover and by name, at %i×%i", async (width, height) => {
    const { context, page } = await openLive({ answers: startAnswers(GAMES.map(([g]) => g)) }, { width, height });
    try {
      await showAll(page);
      for (const [game, installed, labels] of GAMES) {
        await selectRow(page, game.title);
        const pane = inspector(page, game.title);
        const buttons = pane.locator(".inspector__do").getByRole("button");
        expect(await buttons.count()).toBe(2);
        for (const [i, [before, version, after]] of labels.entries()) {
          const whole = before + version + after;
          const at = `${whole} at ${width}`;
          const button = buttons.nth(i);
          // Its whole label is its name; it keeps one line.
          expect(await pane.getByRole("button", { name: whole, exact: true }).count(), at).toBe(1);
          expect((await button.boundingBox())!.height, at).toBe(i === 0 ? 36 : 28);
          const [drawn] = await drawnText(button.locator(".act__text, .tool__text"));
          if (drawn === whole) continue;
          // A fixed label is whole even in the narrowest pane.
          expect(version, at).not.toBe("");
          // Cut: its words before the version stay whole, and the whole label, or a tooltip with
          // the whole version, shows on hover.
          const title = (await button.getAttribute("title")) ?? "";
          expect(title === whole || title.includes(` ${version} `), `${at}: ${title}`).toBe(true);
          expect(drawn.startsWith(before), `${at}: ${drawn}`).toBe(true);
          const rest = drawn.slice(before.length);
          const shown = after && rest.includes(after.slice(0, 2)) ? rest.slice(0, rest.indexOf(after.slice(0, 2))) : rest;
          // The version keeps what tells it from the one on disk.
          if (installed !== null) {
            expect(readsAsPartOf(shown, installed), `${at}: ${drawn}`).toBe(false);
            expect(shown.startsWith(version.slice(0, 3)) || shown.startsWith("…"), `${at}: ${drawn}`).toBe(true);
          }
        }
        // The versions among the facts read whole on hover where they are cut.
        for (const [caption, whole] of [["Latest", game.latestVersion], ["On disk", installed ?? game.latestVersion]]) {
          const value = pane.locator(`.facts dt:text-is("${caption}") + dd`);
          if (game.standing.kind !== "notInstalled" || caption === "Latest") expect(await value.getAttribute("title"), `${caption} of ${game.title}`).toBe(whole);
        }
        expect(await badlyCut(pane), `${game.title} at ${width}`).toEqual([]);
      }
    } finally {
      await context.close();
    }
  });

  it.each([
    ["Season 2 Episode 5", "Season 2 Episode 6"],
    ["Act 2 v0.7.3 Steam", "Act 2 v0.7.3 Steam Hotfix 2"],
    ["v0.13.0 Public", "v0.14.2.1 Public Beta"],
    ["Chapter 2 v0.8.4", "Chapter 3 v0.9.1"],
  ])("tells the version on disk, %s, from the latest, %s, where the pane cuts them", async (installed, latest) => {
    const { context, page } = await openLive({ answers: startAnswers([card(1, "Update", up(installed, latest))]) }, { width: 960, height: 600 });
    try {
      const facts = inspector(page, "Update").locator(".facts");
      const read = async (caption: string) => {
        const value = facts.locator(`dt:text-is("${caption}") + dd`);
        const shown = value.locator(":scope > span:not(.visually-hidden, .fit-probe)");
        const [drawn] = await drawnText(shown);
        const inside = await shown.evaluate((el) => {
          const range = document.createRange();
          range.selectNodeContents(el);
          return range.getBoundingClientRect().right <= el.parentElement!.getBoundingClientRect().right + 0.5;
        });
        return { drawn, inside, hover: await value.getAttribute("title"), read: (await value.ariaSnapshot()).replace(/^- definition: /, "") };
      };
      const [now, disk] = [await read("Latest"), await read("On disk")];
      const what = `${disk.drawn} → ${now.drawn}`;
      // Each keeps what tells it from the other, drawn inside its line...
      expect(readsAsPartOf(now.drawn, installed), what).toBe(false);
      expect(readsAsPartOf(disk.drawn, latest), what).toBe(false);
      expect(now.drawn, what).not.toBe(disk.drawn);
      expect([now.inside, disk.inside, /\s…$/.test(now.drawn + disk.drawn)], what).toEqual([true, true, false]);
      // ...and reads whole on hover and to assistive technology.
      expect([now.hover, now.read, disk.hover, disk.read]).toEqual([latest, latest, installed, installed]);
      expect(await badlyCut(facts)).toEqual([]);
    } finally {
      await context.close();
    }
  });

  it("cuts an update's version where it differs, and shows it whole again where the pane is wide", async () => {
    const { context, page } = await openLive({ answers: startAnswers([GAMES[0][0]]) }, { width: 960, height: 600 });
    try {
      const pane = inspector(page, "Episodes");
      const label = pane.locator(".inspector__do .act__text");
      expect(await label.textContent()).toBe("Get update …Part 2");
      expect(await pane.locator(".inspector__do .act").getAttribute("title")).toBe("Get update Ep. 12 Part 2");
      await page.setViewportSize({ width: 1280, height: 800 });
      await expect.poll(() => label.textContent()).toBe("Get update Ep. 12 Part 2");
      expect(await pane.locator(".inspector__do .act").getAttribute("title")).toBeNull();
    } finally {
      await context.close();
    }
  });
});
