// The page from the keyboard alone and to assistive technology: tab stops, the list's keys,
// menus and dialogs that hold and give back the focus, the notice region, and axe's rules.

import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { axeFindings } from "./axe";
import { useBrowser, type OpenOptions } from "./harness";
import { card, emit, notice, openListLive, settle, startAnswers, waitHeld, waitListening } from "./host";

const env = useBrowser();

/** Forty games with a label each: a sidebar that would take forty tab stops. */
const GAMES = Array.from({ length: 40 }, (_, i) =>
  card(i + 1, `Game ${String(i + 1).padStart(2, "0")}`, { labels: [`Label ${i + 1}`], threadUpdated: new Date(Date.UTC(2024, 0, 1 + i)).toISOString().slice(0, 10) }),
);

const openLive = (over: Record<string, unknown> = {}, opts: OpenOptions = {}, hold: string[] = []) =>
  openListLive(env, { answers: startAnswers(GAMES, over), hold }, { width: 1280, height: 800, ...opts });

async function withLive(body: (page: Page) => Promise<void>, over: Record<string, unknown> = {}, opts: OpenOptions = {}, hold: string[] = []) {
  const { context, page } = await openLive(over, opts, hold);
  try {
    await body(page);
  } finally {
    await context.close();
  }
}

/** What has the focus: its role, its accessible name's start, or its class. */
const focused = (page: Page) =>
  page.evaluate(() => {
    const el = document.activeElement!;
    return { role: el.getAttribute("role"), label: el.getAttribute("aria-label"), tag: el.tagName, text: el.textContent?.trim().slice(0, 40) ?? "" };
  });
const focusIn = (page: Page, selector: string) => page.evaluate((sel) => document.activeElement?.closest(sel) !== null, selector);
const selectedTitle = (page: Page) => page.locator('.tr[aria-selected="true"] .col-title__name').textContent();

describe("the list from the keyboard", () => {
  it("is one tab stop after a sidebar of one, and moves by ends and pages", async () => {
    await withLive(async (page) => {
      await page.getByRole("button", { name: /^All games/ }).click();
      await page.getByRole("textbox", { name: "Search your library" }).focus();
      let presses = 0;
      while (!(await focusIn(page, '[role="grid"]')) && presses < 12) {
        await page.keyboard.press("Tab");
        presses++;
      }
      // Add game, the check button, the sidebar, the two layout buttons, the list.
      expect(presses).toBeLessThanOrEqual(6);
      const grid = page.getByRole("grid", { name: "Games" });
      expect(await grid.evaluate((g) => g === document.activeElement)).toBe(true);

      await page.keyboard.press("End");
      await expect.poll(() => selectedTitle(page)).toBe("Game 01");
      expect(await grid.getAttribute("aria-activedescendant")).toBe("game-1");
      await page.keyboard.press("Home");
      await expect.poll(() => selectedTitle(page)).toBe("Game 40");
      const step = Number(await grid.getAttribute("data-page-step"));
      expect(step).toBeGreaterThan(1);
      await page.keyboard.press("PageDown");
      await expect.poll(() => page.locator('.tr[aria-selected="true"]').getAttribute("aria-rowindex")).toBe(String(2 + step));
      await page.keyboard.press("PageUp");
      await expect.poll(() => selectedTitle(page)).toBe("Game 40");
    });
  });

  it("moves within the sidebar by arrow keys, and Tab leaves it", async () => {
    await withLive(async (page) => {
      const current = page.getByRole("button", { name: /^Up Next/ });
      await current.focus();
      await page.keyboard.press("ArrowDown");
      expect((await focused(page)).text).toMatch(/^New to play/);
      await page.keyboard.press("End");
      expect((await focused(page)).text).toBe("Settings");
      await page.keyboard.press("Home");
      expect((await focused(page)).text).toMatch(/^Up Next/);
      await page.keyboard.press("Tab");
      expect(await focusIn(page, "nav")).toBe(false);
    });
  });
});

describe("menus and dialogs", () => {
  it("focus the menu's active item itself, in a fill that stands out", async () => {
    await withLive(async (page) => {
      await page.getByRole("grid", { name: "Games" }).focus();
      await page.keyboard.press("Shift+F10");
      const menu = page.getByRole("menu");
      await menu.waitFor();
      await page.keyboard.press("ArrowDown");
      const item = await page.evaluate(() => {
        const el = document.activeElement!;
        const menu = el.closest('[role="menu"]')!;
        return { role: el.getAttribute("role"), active: el.classList.contains("cmenu__item--active"), bg: getComputedStyle(el).backgroundColor, under: getComputedStyle(menu).backgroundColor };
      });
      expect(item.role).toBe("menuitem");
      expect(item.active).toBe(true);
      expect(contrast(item.bg, item.under)).toBeGreaterThanOrEqual(3);
      expect(await axeFindings(page, '[role="menu"]')).toEqual([]);
    });
  });

  it.each([
    ["opened by its button", (page: Page) => page.getByRole("button", { name: "Add game" }).focus(), "Enter"],
    ["opened by its shortcut from the list", (page: Page) => page.getByRole("grid", { name: "Games" }).focus(), "Control+n"],
  ])("the add dialog %s holds Tab inside and gives the focus back on Escape", async (_, focusOpener, key) => {
    await withLive(async (page) => {
      await focusOpener(page);
      const opener = await focused(page);
      await page.keyboard.press(key);
      const dialog = page.getByRole("dialog", { name: "Add a game" });
      await dialog.waitFor();
      for (const press of ["Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Shift+Tab", "Shift+Tab", "Shift+Tab", "Shift+Tab", "Shift+Tab", "Shift+Tab", "Shift+Tab"]) {
        await page.keyboard.press(press);
        expect(await focusIn(page, '[role="dialog"]'), press).toBe(true);
      }
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
      expect(await focused(page)).toEqual(opener);
    });
  });

  it("gives the focus back to the list when a menu closes with Escape", async () => {
    await withLive(async (page) => {
      const grid = page.getByRole("grid", { name: "Games" });
      await grid.focus();
      await page.keyboard.press("Shift+F10");
      await page.getByRole("menu").waitFor();
      await page.keyboard.press("ArrowDown");
      await page.keyboard.press("Escape");
      await page.getByRole("menu").waitFor({ state: "detached" });
      expect(await grid.evaluate((g) => g === document.activeElement)).toBe(true);
    });
  });
});

describe("the selected game when the list's filter changes", () => {
  // Two hundred games listed by title under one date: Game 001 first.
  const MANY = Array.from({ length: 200 }, (_, i) => card(i + 1, `Game ${String(i + 1).padStart(3, "0")}`));
  const list = (page: Page) => page.locator('[aria-label="Games"][tabindex="0"]');

  /** How the selected row or tile sits in the list's scroll area, below its sticky header. */
  const placeOfSelected = (page: Page) =>
    list(page).evaluate((el) => {
      const item = el.querySelector('[data-game][aria-selected="true"]');
      const area = el.getBoundingClientRect();
      const top = area.top + (el.querySelector(".thead")?.getBoundingClientRect().height ?? 0);
      const bottom = area.top + el.clientHeight;
      const box = item?.getBoundingClientRect();
      return {
        title: item?.querySelector(".col-title__name, .tile__title")?.textContent ?? null,
        whole: box !== undefined && box.top >= top - 0.5 && box.bottom <= bottom + 0.5,
        scrollTop: el.scrollTop,
        focused: el === document.activeElement,
      };
    });

  // Each case: the layout, the game selected, the search typed, whether Escape clears it, and
  // whether the game stays where it was in the list, in view.
  it.each<[string, "List" | "Covers", string, string, boolean, boolean]>([
    ["near the top, Escape after a search that leaves a short list", "List", "Game 010", "game 00", true, false],
    ["row 101, Escape after a search that found nothing", "List", "Game 101", "xyz", true, false],
    ["row 101, a search that keeps it further up", "List", "Game 101", "game 1", false, false],
    ["row 50, a search that keeps it where it was", "List", "Game 050", "game 0", false, true],
    ["tile 101, Escape after a search that found nothing", "Covers", "Game 101", "xyz", true, false],
  ])("%s (%s): is wholly in view", async (_, layout, title, query, escape, stays) => {
    await withLive(
      async (page) => {
        await page.getByRole("button", { name: /^All games/ }).click();
        await page.getByRole("button", { name: layout, exact: true }).click();
        const index = MANY.findIndex((g) => g.title === title);
        await list(page).evaluate((el, f) => (el.scrollTop = f * el.scrollHeight - el.clientHeight / 3), index / MANY.length);
        await page.locator(`[data-game="${index + 1}"]`).click();
        await page.getByRole("complementary", { name: `${title} details`, exact: true }).waitFor();
        const before = await placeOfSelected(page);
        expect(before.whole).toBe(true);

        await list(page).focus();
        await page.keyboard.press("Control+k");
        await page.keyboard.type(query);
        if (escape) await page.keyboard.press("Escape");
        else await page.getByRole("heading", { name: `Results for “${query}”` }).waitFor();
        await expect.poll(() => placeOfSelected(page)).toMatchObject({ title, whole: true, focused: escape });
        // In view already, it keeps its place: the list doesn't move.
        if (stays) expect((await placeOfSelected(page)).scrollTop).toBe(before.scrollTop);
      },
      { library: MANY },
      { width: 960, height: 600 },
    );
  });
});

describe("the focus never falls to the page's body", () => {
  const grid = (page: Page) => page.getByRole("grid", { name: "Games" });
  const heading = (page: Page) => page.locator(".inspector__title");
  const search = (page: Page) => page.getByRole("textbox", { name: "Search your library" });
  const blur = (page: Page) => page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  const menuClosedWithEscape = async (page: Page) => {
    await page.getByRole("menu").waitFor();
    await page.keyboard.press("Escape");
    await page.getByRole("menu").waitFor({ state: "detached" });
  };

  it.each<[string, (page: Page) => Promise<void>, (page: Page) => ReturnType<Page["locator"]>]>([
    [
      "Escape in the search field, reached by Ctrl+K from the list",
      async (page) => {
        await grid(page).focus();
        await page.keyboard.press("Control+k");
        await page.keyboard.type("Game 1");
        await page.keyboard.press("Escape");
      },
      grid,
    ],
    [
      "Escape in the search field, clicked with nothing focused, after a search that found nothing",
      async (page) => {
        await blur(page);
        await search(page).click();
        await page.keyboard.type("nothing like it");
        await page.getByText(/^Nothing matches/).waitFor();
        await page.keyboard.press("Escape");
      },
      grid,
    ],
    [
      "Escape in the search field, reached by Ctrl+F from the sidebar",
      async (page) => {
        await page.getByRole("button", { name: /^New to play/ }).focus();
        await page.keyboard.press("Control+f");
        await page.keyboard.press("Escape");
      },
      (page) => page.getByRole("button", { name: /^New to play/ }),
    ],
    [
      "Escape in the menu of the details pane, opened with nothing focused",
      async (page) => {
        await blur(page);
        await page.locator(".inspector__state").click({ button: "right" });
        await menuClosedWithEscape(page);
      },
      heading,
    ],
    [
      "Escape in the background menu of the status bar, opened with nothing focused",
      async (page) => {
        await blur(page);
        await page.locator(".statusbar").click({ button: "right" });
        await menuClosedWithEscape(page);
      },
      grid,
    ],
  ])("after %s: on a control with its ring, where Tab moves on", async (_, reach, expected) => {
    await withLive(async (page) => {
      await reach(page);
      expect(await expected(page).evaluate((el) => el === document.activeElement)).toBe(true);
      // The list draws its ring around its shown row.
      const ring = await page.evaluate(() => {
        const el = document.activeElement!;
        const drawn = el.getAttribute("role") === "grid" ? el.querySelector(".tr--shown")! : el;
        const style = getComputedStyle(drawn);
        return el.matches(":focus-visible") && style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 2;
      });
      expect(ring).toBe(true);
      await page.evaluate(() => ((window as any).__was = document.activeElement));
      await page.keyboard.press("Tab");
      const next = await page.evaluate(() => {
        const was = (window as any).__was as Element;
        const now = document.activeElement!;
        return { body: now === document.body, after: Boolean(was.compareDocumentPosition(now) & Node.DOCUMENT_POSITION_FOLLOWING) };
      });
      expect(next).toEqual({ body: false, after: true });
    });
  });
});

describe("notices", () => {
  it("go into one status region that stays in the page", async () => {
    await withLive(async (page) => {
      const region = notice(page);
      await region.waitFor({ state: "attached" });
      expect(await region.textContent()).toBe("");
      await region.evaluate((el) => ((el as any).__first = true));
      await waitListening(page, "game:session");
      await emit(page, "game:session", { id: 1, title: "Game 01", secs: 59 });
      await region.getByText("Played Game 01 for under a minute.").waitFor();
      await emit(page, "game:session", { id: 2, title: "Game 02", secs: 120 });
      await region.getByText("Played Game 02 for 2 min.").waitFor();
      expect(await region.evaluate((el) => (el as any).__first)).toBe(true);
    });
  });
});

/** A folder scan that found two versions of one game: the older one is left unticked. */
const SCANNED = {
  dir: "/home/me/Games",
  found: ["0.9", "1.0"].map((version) => ({
    folder: `/home/me/Games/Tide-${version}`,
    name: `Tide-${version}`,
    engine: "renPy",
    version,
    guess: "Tide",
    hit: { entry: { threadId: 60, title: "Tide", creator: "Maker", version: "v1.0", cover: null, ts: 1, prefixes: [] }, engine: "renPy", devStatus: "ongoing", inLibrary: false },
    sure: true,
    owner: null,
  })),
  known: 0,
  skipped: [],
  error: null,
  stopped: false,
};

describe("axe finds nothing", () => {
  const HITS = [1, 2].map((n) => ({
    entry: { threadId: 70 + n, title: `Hit ${n}`, creator: "Maker", version: "v1.0", cover: null, ts: 1, prefixes: [] },
    engine: "renPy",
    devStatus: "ongoing",
    inLibrary: false,
  }));

  it.each([
    ["the list", async () => {}],
    ["the covers", async (page: Page) => page.getByRole("button", { name: "Covers" }).click()],
    ["Settings", async (page: Page) => page.getByRole("button", { name: "Settings" }).click()],
    [
      "the add dialog's search hits",
      async (page: Page) => {
        await page.keyboard.press("Control+n");
        const field = page.getByRole("textbox", { name: "Thread link or game name" });
        await field.fill("hit");
        await field.press("Enter");
        await page.locator(".hit").first().waitFor();
      },
    ],
    [
      "a folder scan under way",
      async (page: Page) => {
        await waitListening(page, "dragdrop");
        await emit(page, "dragdrop", { type: "drop", paths: ["/home/me/Games"] });
        await waitHeld(page, "scan_folder");
        await emit(page, "scan:progress", { done: 1, total: 2, name: "Tide" });
        await page.getByRole("progressbar").waitFor();
      },
    ],
    [
      "a folder scan's games, one unticked",
      async (page: Page) => {
        await waitListening(page, "dragdrop");
        await emit(page, "dragdrop", { type: "drop", paths: ["/home/me/Games"] });
        await waitHeld(page, "scan_folder");
        await settle(page, "scan_folder", SCANNED);
        await page.locator(".hit--off").waitFor();
      },
    ],
  ] as [string, (page: Page) => Promise<void>][])("in %s, in both schemes", async (_, reach) => {
    for (const scheme of ["dark", "light"] as const) {
      await withLive(
        async (page) => {
          await reach(page);
          expect(await axeFindings(page), scheme).toEqual([]);
        },
        { search_games: HITS, scan_stop: null },
        { scheme, width: 960, height: 600 },
        ["scan_folder"],
      );
    }
  });
});

/** The contrast ratio of two CSS colours given as rgb() or rgba() over each other. */
function contrast(a: string, b: string): number {
  const lum = (css: string) => {
    const [r, g, bl] = css.match(/[\d.]+/g)!.map(Number);
    const ch = [r, g, bl].map((v) => {
      const s = v / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * ch[0] + 0.7152 * ch[1] + 0.0722 * ch[2];
  };
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}
