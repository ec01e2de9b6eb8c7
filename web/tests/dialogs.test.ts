// The add and folder dialogs and the settings screen, in the preview and in a fake host.

import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { FakeHostConfig } from "./fakeHost";
import { openList, selectRow, useBrowser, type OpenOptions } from "./harness";
import { callsOf, card, openListLive, emit, notice, settle, startAnswers, waitHeld, waitListening } from "./host";

const env = useBrowser();

const open = (opts: OpenOptions = {}) => openList(env, opts);
const openLive = (config: FakeHostConfig, opts: OpenOptions = {}) => openListLive(env, config, opts);

const LIBRARY = [card(1, "Amber Coast"), card(2, "Broken Lantern", { threadUpdated: "2024-01-01" })];
const addDialog = (page: Page) => page.getByRole("dialog", { name: "Add a game" });
const folderDialog = (page: Page) => page.getByRole("dialog", { name: "Add a folder of games" });

function entry(threadId: number, title: string, version = "v1.0") {
  return { threadId, title, creator: "Maker", version, cover: "https://attachments.f95zone.to/x.jpg", ts: 1700000000, prefixes: [7, 13] };
}

describe("the add dialog", () => {
  it("adds several links one at a time and reports them in one notice", async () => {
    const { context, page } = await openLive({ answers: startAnswers(LIBRARY), hold: ["add_game"] });
    try {
      await page.keyboard.press("Control+n");
      const field = addDialog(page).getByRole("textbox", { name: "Thread link or game name" });
      await field.fill("https://f95zone.to/threads/new-game.11/, https://f95zone.to/threads/22/ https://f95zone.to/threads/x.11/");
      const submit = addDialog(page).locator("button[type=submit]");
      expect(await submit.textContent()).toBe("Add 2 games");
      await field.press("Enter");
      await waitHeld(page, "add_game");
      expect(await submit.textContent()).toBe("Adding 1 of 2…");
      await settle(page, "add_game", { card: card(11, "New Game"), added: true });
      await waitHeld(page, "add_game");
      expect(await submit.textContent()).toBe("Adding 2 of 2…");
      await settle(page, "add_game", { message: "That thread isn't a game." }, true);
      await notice(page).getByText("Added 1 game. 1 couldn't be added: That thread isn't a game.").waitFor();
      await addDialog(page).waitFor({ state: "detached" });
      expect(await callsOf(page, "add_game")).toEqual([
        { input: "https://f95zone.to/threads/new-game.11/" },
        { input: "https://f95zone.to/threads/22/" },
      ]);
      await page.getByRole("main", { name: "All games" }).waitFor();
    } finally {
      await context.close();
    }
  });

  it("searches by name and adds the hit's entry unchanged", async () => {
    const hits = [
      { entry: entry(31, "Harbour Lights"), engine: "renPy", devStatus: "ongoing", inLibrary: false },
      { entry: entry(1, "Amber Coast"), engine: "unity", devStatus: "completed", inLibrary: true },
    ];
    const { context, page } = await openLive({
      answers: startAnswers(LIBRARY, { search_games: hits, add_found: { card: card(31, "Harbour Lights"), added: true } }),
    });
    try {
      await page.getByRole("button", { name: "Add game" }).click();
      const dialog = addDialog(page);
      const field = dialog.getByRole("textbox", { name: "Thread link or game name" });
      expect(await field.evaluate((el) => el === document.activeElement)).toBe(true);
      await field.fill("#12");
      expect(await dialog.locator("button[type=submit]").textContent()).toBe("Add");
      await field.fill("harbour 2");
      expect(await dialog.locator("button[type=submit]").textContent()).toBe("Search");
      await field.press("Enter");
      const results = dialog.getByRole("list", { name: "Search results" });
      await results.waitFor();
      expect(await results.locator(".hit__title").allTextContents()).toEqual(["Harbour Lights", "Amber Coast"]);
      expect(await results.locator(".hit").nth(1).getByText("In library").count()).toBe(1);
      expect(await dialog.getByText("Games already unpacked?").count()).toBe(0);
      await results.getByRole("button", { name: "Add" }).click();
      await notice(page).getByText("Added Harbour Lights.").waitFor();
      expect(await callsOf(page, "search_games")).toEqual([{ query: "harbour 2" }]);
      expect(await callsOf(page, "add_found")).toEqual([{ entry: hits[0].entry }]);
    } finally {
      await context.close();
    }
  });

  it("says in the preview that adding needs the desktop app, and closes on Escape", async () => {
    const { context, page } = await open();
    try {
      await page.keyboard.press("Control+n");
      await addDialog(page).getByRole("textbox").fill("https://f95zone.to/threads/1/");
      await page.keyboard.press("Enter");
      await addDialog(page).getByText("Adding games works in the desktop app, not in this browser preview.").waitFor();
      await page.keyboard.press("Escape");
      await addDialog(page).waitFor({ state: "detached" });
    } finally {
      await context.close();
    }
  });
});

const hit = (threadId: number, title: string, version: string, inLibrary = false) => ({
  entry: entry(threadId, title, version),
  engine: "renPy",
  devStatus: "ongoing",
  inLibrary,
});

const SCAN = {
  dir: "/home/me/Games",
  found: [
    { folder: "/home/me/Games/Tide-0.9", name: "Tide-0.9", engine: "renPy", version: "0.9", guess: "Tide", hit: hit(41, "Tide", "v1.0"), sure: true, owner: null },
    { folder: "/home/me/Games/Tide-1.0", name: "Tide-1.0", engine: "renPy", version: "1.0", guess: "Tide", hit: hit(41, "Tide", "v1.0"), sure: true, owner: null },
    { folder: "/home/me/Games/Amber", name: "Amber", engine: "renPy", version: null, guess: "Amber", hit: hit(1, "Amber Coast", "v1.0", true), sure: true, owner: { id: 1, title: "Amber Coast", folder: null } },
    { folder: "/home/me/Games/Lumen", name: "Lumen", engine: "godot", version: null, guess: "Lumen", hit: hit(42, "Lumen", "0.2"), sure: false, owner: null },
    { folder: "/home/me/Games/stuff", name: "stuff", engine: "unknown", version: null, guess: "stuff", hit: null, sure: false, owner: null },
  ],
  known: 2,
  skipped: ["/home/me/Games/docs"],
  error: null,
  stopped: true,
};

describe("the folder dialog", () => {
  it("scans a dropped folder with progress and Stop, reviews it, and adds the picks", async () => {
    const { context, page } = await openLive({
      answers: startAnswers(LIBRARY, { scan_stop: null, add_scanned: { added: 2, placed: 1, failed: [] } }),
      hold: ["scan_folder"],
    });
    try {
      await waitListening(page, "dragdrop");
      await emit(page, "dragdrop", { type: "drop", paths: ["/home/me/Games"] });
      const dialog = folderDialog(page);
      await dialog.getByText("Choose the folder your games are in…").waitFor();
      await waitHeld(page, "scan_folder");
      expect(await callsOf(page, "scan_folder")).toEqual([{ path: "/home/me/Games" }]);

      await emit(page, "scan:progress", { done: 0, total: 0, name: "" });
      await dialog.getByText("Looking through the folder…").waitFor();
      await emit(page, "scan:progress", { done: 2, total: 5, name: "Tide-1.0" });
      await dialog.getByText("Looking up 3 of 5 on F95zone").waitFor();
      expect(await dialog.locator(".meter__fill").evaluate((el) => (el as HTMLElement).style.width)).toBe("40%");
      await dialog.getByText("Tide-1.0").waitFor();
      await dialog.getByRole("button", { name: "Stop" }).click();
      await expect.poll(() => callsOf(page, "scan_stop")).toHaveLength(1);

      await settle(page, "scan_folder", SCAN);
      const games = dialog.getByRole("list", { name: "Games found" });
      await games.waitFor();
      await dialog
        .getByText("5 games in /home/me/Games. 2 more are in your library already. 1 folder doesn’t look like a game.")
        .waitFor();
      await dialog.getByText("Stopped. The rest weren’t looked up; search for them by hand, or add them later.").waitFor();
      const ticks = () => games.getByRole("checkbox").evaluateAll((els) => els.map((e) => (e as HTMLInputElement).checked));
      expect(await ticks()).toEqual([false, true, true, true, false]);
      expect(await games.getByRole("checkbox", { name: "stuff: no match" }).isDisabled()).toBe(true);
      await dialog.getByText("3 of 5 ticked").waitFor();
      const add = dialog.getByRole("button", { name: /^Add \d|^Set / });
      expect(await add.textContent()).toBe("Add 2 games · set 1 folder");

      // Ticking the older twin unticks the newer one.
      await games.locator(".hit").first().locator(".hit__text").click();
      expect(await ticks()).toEqual([true, false, true, true, false]);
      await games.locator(".hit").nth(1).getByText("Another folder of the same game").waitFor();
      await games.getByRole("checkbox", { name: "Add Lumen" }).click();
      expect(await add.textContent()).toBe("Add 1 game · set 1 folder");

      await add.click();
      await notice(page).getByText("Added 2 games with their folders set, and set 1 folder for games you had.").waitFor();
      expect(await callsOf(page, "add_scanned")).toEqual([
        {
          picks: [
            { folder: "/home/me/Games/Tide-0.9", entry: SCAN.found[0].hit!.entry },
            { folder: "/home/me/Games/Amber", entry: SCAN.found[2].hit!.entry },
          ],
        },
      ]);
      await dialog.waitFor({ state: "detached" });
      await page.getByRole("main", { name: "All games" }).waitFor();
    } finally {
      await context.close();
    }
  });

  it("asks the back end to stop when closed while scanning, and closes when the picker is cancelled", async () => {
    const { context, page } = await openLive({ answers: startAnswers(LIBRARY, { scan_stop: null }), hold: ["scan_folder"] });
    try {
      await page.locator(".main__body").click({ button: "right", position: { x: 100, y: 300 } });
      await page.getByRole("menuitem", { name: "Add a folder of games…" }).click();
      await waitHeld(page, "scan_folder");
      expect(await callsOf(page, "scan_folder")).toEqual([{ path: null }]);
      await emit(page, "scan:progress", { done: 0, total: 3, name: "a" });
      await folderDialog(page).getByText("Looking up 1 of 3 on F95zone").waitFor();
      await page.keyboard.press("Escape");
      await folderDialog(page).waitFor({ state: "detached" });
      expect(await callsOf(page, "scan_stop")).toHaveLength(1);

      await page.locator(".main__body").click({ button: "right", position: { x: 100, y: 300 } });
      await page.getByRole("menuitem", { name: "Add a folder of games…" }).click();
      await waitHeld(page, "scan_folder");
      await settle(page, "scan_folder", null);
      await folderDialog(page).waitFor({ state: "detached" });
    } finally {
      await context.close();
    }
  });

  it("opens on the sample review in the showcase and corrects a row with its search", async () => {
    const { context, page } = await open({ query: "?showcase" });
    try {
      await page.locator(".main__body").click({ button: "right", position: { x: 100, y: 400 } });
      await page.getByRole("menuitem", { name: "Add a folder of games…" }).click();
      const dialog = folderDialog(page);
      await dialog.getByText("6 of 8 ticked").waitFor();
      expect(await dialog.getByRole("button", { name: "Add 5 games · set 1 folder" }).count()).toBe(1);
      await dialog.locator(".hit").nth(6).getByRole("button", { name: "Search" }).click();
      const field = dialog.getByRole("textbox", { name: "Search F95zone's game list" });
      expect(await field.inputValue()).toBe("untitled-build");
      await dialog.locator(".scan-search").getByRole("button", { name: "Search" }).click();
      await dialog.getByText("That works in the desktop app, not in this browser preview.").waitFor();
      // Escape closes the row's search first, then the dialog.
      await page.keyboard.press("Escape");
      await field.waitFor({ state: "detached" });
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
    } finally {
      await context.close();
    }
  });
});

describe("the folder dialog's focus", () => {
  const NOTHING = { dir: "/home/me/Games", found: [], known: 0, skipped: [], error: null, stopped: false };
  it.each<[string, (page: Page) => Promise<unknown>, string]>([
    ["the scan under way", (page) => emit(page, "scan:progress", { done: 0, total: 3, name: "a" }), "Stop"],
    ["the games found", (page) => settle(page, "scan_folder", SCAN), "Add 2 games · set 1 folder"],
    ["no games found", (page) => settle(page, "scan_folder", NOTHING), "Close"],
    ["a failed scan", (page) => settle(page, "scan_folder", "Couldn't read /home/me/Games.", true), "Choose another folder…"],
  ])("goes to its step's main control, with its ring, at %s", async (_, reach, name) => {
    const { context, page } = await openLive({ answers: startAnswers(LIBRARY, { scan_stop: null }), hold: ["scan_folder"] });
    try {
      await waitListening(page, "dragdrop");
      await emit(page, "dragdrop", { type: "drop", paths: ["/home/me/Games"] });
      await waitHeld(page, "scan_folder");
      await reach(page);
      const control = folderDialog(page).getByRole("button", { name, exact: true });
      await control.waitFor();
      expect(await control.evaluate((el) => el === document.activeElement && el.matches(":focus-visible") && getComputedStyle(el).outlineStyle !== "none")).toBe(true);
    } finally {
      await context.close();
    }
  });
});

describe("the focus after a dialog closes", () => {
  const isFocused = (l: ReturnType<Page["locator"]>) => l.evaluate((el) => el === document.activeElement);
  const grid = (page: Page) => page.getByRole("grid", { name: "Games" });
  const addButton = (page: Page) => page.getByRole("banner").getByRole("button", { name: "Add game" });

  /** Closes the folder dialog's review with its Cancel button or with Escape. */
  async function cancelReview(page: Page, how: "Cancel" | "Escape") {
    await waitHeld(page, "scan_folder");
    await settle(page, "scan_folder", SCAN);
    const dialog = folderDialog(page);
    await dialog.getByRole("list", { name: "Games found" }).waitFor();
    if (how === "Cancel") await dialog.getByRole("button", { name: "Cancel" }).click();
    else await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
  }

  const openings: [string, (page: Page) => Promise<void>, (page: Page) => ReturnType<Page["locator"]>][] = [
    [
      "opened from the add dialog goes back to what opened that",
      async (page) => {
        await addButton(page).click();
        await addDialog(page).getByRole("button", { name: "Add a folder of games" }).click();
      },
      addButton,
    ],
    [
      "opened from the list's menu goes back to the list",
      async (page) => {
        await selectRow(page, "Broken Lantern");
        await page.locator(".main__body").click({ button: "right", position: { x: 100, y: 300 } });
        await page.getByRole("menuitem", { name: "Add a folder of games…" }).click();
      },
      grid,
    ],
    [
      "opened by a drop with nothing focused goes to the list",
      async (page) => {
        await waitListening(page, "dragdrop");
        await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
        await emit(page, "dragdrop", { type: "drop", paths: ["/home/me/Games"] });
      },
      grid,
    ],
  ];
  for (const [name, openIt, expected] of openings) {
    it.each(["Cancel", "Escape"] as const)(`of the folder dialog ${name} (%s)`, async (how) => {
      const { context, page } = await openLive({ answers: startAnswers(LIBRARY, { scan_stop: null }), hold: ["scan_folder"] });
      try {
        await openIt(page);
        await cancelReview(page, how);
        expect(await isFocused(expected(page))).toBe(true);
      } finally {
        await context.close();
      }
    });
  }

  it("of the add dialog goes back to its button, on Escape and on a press beside it", async () => {
    const { context, page } = await openLive({ answers: startAnswers(LIBRARY) });
    try {
      await addButton(page).click();
      await page.keyboard.press("Escape");
      await addDialog(page).waitFor({ state: "detached" });
      expect(await isFocused(addButton(page))).toBe(true);
      await page.keyboard.press("Enter");
      await addDialog(page).waitFor();
      await page.mouse.click(5, 500);
      await addDialog(page).waitFor({ state: "detached" });
      expect(await isFocused(addButton(page))).toBe(true);
    } finally {
      await context.close();
    }
  });
});

const PREVIEW = {
  path: "/home/me/.config/f95checker/db.sqlite3",
  toAdd: 4,
  toFill: 1,
  skippedCustom: 1,
  skippedNotGames: 2,
  installed: 3,
  played: 2,
  rated: 1,
  labelled: 0,
  withNotes: 1,
  withFolder: 2,
  withCover: 5,
};

const status = (phase: unknown, over: Record<string, unknown> = {}) => ({
  phase,
  current: "1.0.0",
  auto: true,
  checkedAt: null,
  ...over,
});

describe("settings", () => {
  it("follows the update's phases and puts a ready update first", async () => {
    const { context, page } = await openLive({
      answers: startAnswers(LIBRARY, {
        app_info: { version: "1.0.0", dataDir: "/home/me/.local/share/veskaro", homeDir: "/home/me", releaseHost: "releases.example.test" },
        whats_new: { version: "1.0.0", notes: "- One\n- Two", fresh: false },
        browser_link: { on: true, error: null, port: 48123, extensionDir: null },
        f95checker_preview: null,
        check_for_update: status({ state: "latest" }, { checkedAt: Math.floor(Date.now() / 1000) }),
        set_update_auto: status({ state: "idle" }, { auto: false }),
      }),
    });
    try {
      await page.getByRole("button", { name: "Settings" }).click();
      const cards = () => page.locator(".settings .card__title").allTextContents();
      const update = page.getByRole("region", { name: "Veskaro 1.0.0" });
      await update.getByText("Veskaro looks for a new version soon after it starts.").waitFor();
      await update.getByText("What's new in 1.0.0").waitFor();
      expect(await update.locator(".release-notes li").allTextContents()).toEqual(["One", "Two"]);
      expect(await cards()).toEqual(["Import from F95Checker", "Browser extension", "Your library", "Veskaro 1.0.0"]);
      await page.getByText("/home/me/.local/share/veskaro").waitFor();
      // The privacy sentence names the host the back end really asks.
      await update.getByText(/^Veskaro asks releases\.example\.test for a new version/).waitFor();

      await update.getByRole("button", { name: "Check for updates" }).click();
      await update.getByText("This is the newest Veskaro. Checked just now.").waitFor();
      await update.getByText("Up to date").waitFor();

      await waitListening(page, "app:update");
      await emit(page, "app:update", status({ state: "downloading", version: "1.1.0", percent: null }));
      const bar = update.getByRole("progressbar", { name: "Downloading Veskaro 1.1.0" });
      expect(await bar.locator(".meter__fill").evaluate((el) => (el as HTMLElement).style.width)).toBe("8%");
      await emit(page, "app:update", status({ state: "downloading", version: "1.1.0", percent: 64 }));
      await update.getByText("Downloading Veskaro 1.1.0: 64%").waitFor();
      expect(await update.getByRole("button", { name: "Check for updates" }).isDisabled()).toBe(true);

      await emit(page, "app:update", status({ state: "failed", error: "Couldn't reach the release site." }));
      await update.getByRole("button", { name: "Try again" }).waitFor();
      await update.getByText("Couldn't check").waitFor();

      await emit(page, "app:update", status({ state: "ready", version: "1.1.0", notes: "Faster." }));
      await update.getByRole("button", { name: "Restart to update to 1.1.0" }).waitFor();
      expect(await cards()).toEqual(["Veskaro 1.0.0", "Import from F95Checker", "Browser extension", "Your library"]);

      await update.getByRole("switch", { name: "Download new versions automatically" }).click();
      await expect.poll(() => callsOf(page, "set_update_auto")).toEqual([{ on: false }]);
      await update.getByRole("switch", { name: "Download new versions automatically", checked: false }).waitFor();
    } finally {
      await context.close();
    }
  });

  it("switches the browser link and imports an F95Checker library", async () => {
    const { context, page } = await openLive({
      answers: startAnswers(LIBRARY, {
        app_info: { version: "1.0.0", dataDir: "/d" },
        browser_link: { on: true, error: null, port: 48123, extensionDir: "/usr/share/veskaro/extension" },
        set_browser_link: { on: false, error: null, port: 48123, extensionDir: "/usr/share/veskaro/extension" },
        f95checker_preview: PREVIEW,
        f95checker_pick: null,
        f95checker_import: { added: 4, filled: 1, folders: 2, covers: 5, skippedCustom: 1, skippedNotGames: 2, failed: ["Old Game: bad row"] },
      }),
    });
    try {
      await page.getByRole("button", { name: "Settings" }).click();
      const link = page.getByRole("region", { name: "Browser extension" });
      await link.getByText("Ready").waitFor();
      await link.getByText("Veskaro listens on 127.0.0.1:48123, on this computer only, and answers only browser extensions.").waitFor();
      expect(await link.locator(".steps > li").count()).toBe(3);
      await link.getByRole("switch", { name: "Let the browser extension reach Veskaro" }).click();
      await link.getByText("Off", { exact: true }).waitFor();
      expect(await callsOf(page, "set_browser_link")).toEqual([{ on: false }]);

      const f95 = page.getByRole("region", { name: "Import from F95Checker" });
      await f95.locator(".tally").waitFor();
      expect(await f95.locator(".tally__item").allTextContents()).toEqual([
        "4new games",
        "1already here, gaps filled",
        "3installed",
        "2finished",
        "1rated",
        "0labelled",
        "1with notes",
        "2game folders found",
        "5covers",
      ]);
      await f95
        .getByText(
          "Not brought across: 1 custom game you added by hand and 2 threads that aren't games (mods, comics…). Veskaro tracks F95zone game threads.",
        )
        .waitFor();
      // A cancelled pick keeps what was found.
      await f95.getByRole("button", { name: "Choose another file" }).click();
      await expect.poll(() => callsOf(page, "f95checker_pick")).toHaveLength(1);
      await f95.getByRole("button", { name: "Import 5 games" }).click();
      await notice(page).getByText("Imported 4 games from F95Checker. Checking F95zone for current versions…").waitFor();
      expect(await callsOf(page, "f95checker_import")).toEqual([{ path: PREVIEW.path }]);
      await f95
        .getByText("Imported 4 games, filled in 1 already here. 2 game folders found, 5 covers copied. Checking F95zone for current versions now.")
        .waitFor();
      await f95.getByText("Couldn't import: Old Game: bad row").waitFor();
      await f95.getByRole("button", { name: "Show my library" }).click();
      await page.getByRole("main", { name: "All games" }).waitFor();
    } finally {
      await context.close();
    }
  });

  it("shows the preview's cards as things the desktop app does", async () => {
    const { context, page } = await open({ scheme: "light" });
    try {
      await page.getByRole("button", { name: "Settings" }).click();
      for (const text of [
        "Importing works in the desktop app.",
        "Set up in the desktop app.",
        "Shown in the desktop app.",
        "Updates are shown in the desktop app.",
      ]) {
        await page.getByText(text, { exact: true }).waitFor();
      }
      await page
        .getByText("Your games, play history, covers and save backups are kept on this computer only. Start at login is in the tray icon's menu.")
        .waitFor();
    } finally {
      await context.close();
    }
  });
});
