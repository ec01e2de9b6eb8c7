// The browser preview: no host, sample games, search, sort, keys and layouts.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { launch, openPage, PageServer } from "./harness";

let server: PageServer;
let browser: Browser;

beforeAll(async () => {
  server = new PageServer();
  await server.start();
  browser = await launch();
});

afterAll(async () => {
  await browser?.close();
  await server?.stop();
});

const rowTitles = (page: Page) =>
  page.locator(".tbody .tr .col-title__name").allTextContents();

async function open(opts: Parameters<typeof openPage>[2] = {}) {
  const { context, page } = await openPage(browser, server, opts);
  await page.getByRole("grid", { name: "Games" }).waitFor();
  return { context, page };
}

describe("browser preview", () => {
  it("boots on the made-up games with Up Next in its order and the counts", async () => {
    const { context, page } = await open();
    try {
      expect(await page.locator(".shell").getAttribute("data-source")).toBe("invented");
      await expect.poll(() => rowTitles(page)).toEqual([
        "Lanterns Over Vell",
        "The Ashgrove Pact",
        "Second Bloom",
        "Paper Crowns",
        "Tidewater Hall",
      ]);
      const sidebar = page.getByRole("navigation", { name: "Library" });
      const counts: [RegExp, string][] = [
        [/^Up Next/, "5"],
        [/^New to play/, "2"],
        [/^Updates/, "3"],
        [/^Waiting/, "3"],
        [/^Not installed/, "2"],
        [/^Completed/, "1"],
        [/^Abandoned/, "1"],
        [/^All games/, "12"],
        [/^Favourites/, "2"],
      ];
      for (const [name, count] of counts) {
        await expect.poll(() => sidebar.getByRole("button", { name }).locator(".side-item__count").textContent()).toBe(count);
      }
      await expect.poll(() => sidebar.getByRole("button", { name: /^Up Next/ }).getAttribute("aria-current")).toBe("page");
      expect(await page.locator(".statusbar").textContent()).toBe("12 games · 2 new to play · 3 updatesPreview · made-up games");
      expect(await page.getByText("Preview data").count()).toBe(1);
      expect(await page.getByRole("textbox", { name: "Search your library" }).getAttribute("placeholder")).toBe("Search 12 games");
    } finally {
      await context.close();
    }
  });

  it("poses as a running program with ?showcase", async () => {
    const { context, page } = await open({ query: "?showcase" });
    try {
      await page.getByText("Checked 12 min ago").waitFor();
      expect(await page.locator(".statusbar__source").textContent()).toBe("Library");
    } finally {
      await context.close();
    }
  });

  it("prefers a sample file served beside the page, unless it is not JSON", async () => {
    const sample = [
      { id: 8, title: "Real Game", developer: "Someone", engine: "unity", latestVersion: "0.2", devStatus: "ongoing", threadUpdated: "2024-01-01", cover: null, standing: { kind: "newToPlay", version: "0.2" } },
      { id: 9, title: "Other Real Game", developer: "Someone", engine: "renPy", latestVersion: "1", devStatus: "ongoing", threadUpdated: "2024-01-02", cover: null, standing: { kind: "notInstalled" } },
    ];
    server.routes.set("/sample/library.json", { type: "application/json", body: JSON.stringify(sample) });
    try {
      const { context, page } = await open();
      try {
        expect(await page.locator(".shell").getAttribute("data-source")).toBe("sample");
        await expect.poll(() => rowTitles(page)).toEqual(["Real Game"]);
        expect(await page.locator(".statusbar__source").textContent()).toBe("Preview · real F95zone games");
        // Id 8 is divisible by 4, so the preview gives it no folder: Locate, not Play.
        expect(await page.getByRole("row", { name: /Real Game/ }).getByRole("button").textContent()).toBe("Locate");
      } finally {
        await context.close();
      }
      server.routes.set("/sample/library.json", { type: "text/html", body: "<!doctype html><p>not here</p>" });
      const { context: c2, page: p2 } = await open();
      try {
        expect(await p2.locator(".shell").getAttribute("data-source")).toBe("invented");
      } finally {
        await c2.close();
      }
    } finally {
      server.routes.delete("/sample/library.json");
    }
  });

  it("searches every list by title and developer, and clearing returns to the list", async () => {
    const { context, page } = await open();
    try {
      const search = page.getByRole("textbox", { name: "Search your library" });
      await search.fill("mothlight");
      await page.getByRole("main", { name: "Search results" }).waitFor();
      await page.getByRole("heading", { name: "Results for “mothlight”" }).waitFor();
      // "A Quiet Bargain" is not installed, so not in Up Next: the search still finds it.
      await expect.poll(() => rowTitles(page)).toEqual(["Lanterns Over Vell", "A Quiet Bargain"]);
      const sidebar = page.getByRole("navigation", { name: "Library" });
      expect(await sidebar.getByRole("button", { name: /^Up Next/ }).getAttribute("aria-current")).toBe("page");

      await search.fill("nothing like this");
      await page.getByRole("heading", { name: "Nothing matches “nothing like this”" }).waitFor();
      await page.getByText("Search looks at every title and developer in your library.").waitFor();

      await search.fill("   ");
      await page.getByRole("heading", { name: "Up Next" }).waitFor();
      expect(await rowTitles(page)).toHaveLength(5);

      await search.fill("paper");
      await search.press("Escape");
      expect(await search.inputValue()).toBe("");
      await page.getByRole("main", { name: "Up Next" }).waitFor();
    } finally {
      await context.close();
    }
  });

  it("sorts by a header click and flips on the second", async () => {
    const { context, page } = await open();
    try {
      await page.getByRole("button", { name: /^All games/ }).click();
      const name = page.getByRole("columnheader", { name: "Name" });
      await name.getByRole("button").click();
      expect(await name.getAttribute("aria-sort")).toBe("ascending");
      const asc = await rowTitles(page);
      expect(asc.slice(0, 3)).toEqual(["A Quiet Bargain", "Glasswing", "Lanterns Over Vell"]);
      await name.getByRole("button").click();
      expect(await name.getAttribute("aria-sort")).toBe("descending");
      expect(await rowTitles(page)).toEqual([...asc].reverse());

      // A new column starts descending for "updated": newest first.
      const updated = page.getByRole("columnheader", { name: "Updated" });
      await updated.getByRole("button").click();
      expect(await updated.getAttribute("aria-sort")).toBe("descending");
      expect((await rowTitles(page))[0]).toBe("Second Bloom");

      // Choosing a list brings back its own sort.
      await page.getByRole("button", { name: /^Up Next/ }).click();
      expect(await page.getByRole("columnheader", { name: "Status" }).getAttribute("aria-sort")).toBe("ascending");
    } finally {
      await context.close();
    }
  });

  it("moves the selection with the arrow keys, also from the search field, and keeps it across searches", async () => {
    const { context, page } = await open();
    try {
      const selected = () => page.locator('.tr[aria-selected="true"] .col-title__name').textContent();
      expect(await selected()).toBe("Lanterns Over Vell");
      await page.keyboard.press("ArrowDown");
      expect(await selected()).toBe("The Ashgrove Pact");
      await page.keyboard.press("ArrowUp");
      await page.keyboard.press("ArrowUp");
      expect(await selected()).toBe("Lanterns Over Vell");
      for (let i = 0; i < 8; i++) await page.keyboard.press("ArrowDown");
      expect(await selected()).toBe("Tidewater Hall");
      await page.getByRole("complementary", { name: "Tidewater Hall details" }).waitFor();

      // Search hides the selection: the first result is shown; clearing brings it back.
      const search = page.getByRole("textbox", { name: "Search your library" });
      await search.fill("ash");
      expect(await selected()).toBe("The Ashgrove Pact");
      await search.fill("");
      expect(await selected()).toBe("Tidewater Hall");

      // Down in the search field moves the list; Enter there does nothing.
      await search.focus();
      await page.keyboard.press("ArrowUp");
      expect(await selected()).toBe("Paper Crowns");
      await page.keyboard.press("Enter");
      expect(await page.getByRole("status").textContent()).toBe("");

      // Enter elsewhere performs the primary action: here the preview's notice.
      await page.locator("body").click({ position: { x: 600, y: 700 } });
      await page.getByRole("row", { name: /Lanterns Over Vell/ }).click();
      await page.keyboard.press("Enter");
      await page.getByRole("status").getByText("Launching works in the desktop app, not in this browser preview.").waitFor();
    } finally {
      await context.close();
    }
  });

  it("focuses the search with Ctrl+K, Ctrl+F and /; Ctrl+N opens the add dialog", async () => {
    const { context, page } = await open();
    try {
      const search = page.getByRole("textbox", { name: "Search your library" });
      const focused = () => search.evaluate((el) => el === document.activeElement);
      for (const key of ["Control+k", "Control+f", "/"]) {
        await page.locator(".main__bar").click();
        expect(await focused()).toBe(false);
        await page.keyboard.press(key);
        expect(await focused(), key).toBe(true);
      }
      // "/" typed inside the field is just a slash.
      await page.keyboard.press("/");
      expect(await search.inputValue()).toBe("/");
      await search.fill("");

      await page.locator(".main__bar").click();
      await page.keyboard.press("Control+n");
      const dialog = page.getByRole("dialog", { name: "Add a game" });
      await dialog.waitFor();
      // While a dialog is open the shortcuts rest.
      await page.keyboard.press("Control+k");
      expect(await focused()).toBe(false);
      await page.keyboard.press("Control+f");
      expect(await focused()).toBe(false);
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
    } finally {
      await context.close();
    }
  });

  it("keeps the browser's own keys and mouse buttons from acting, but not reloads in a browser", async () => {
    const { context, page } = await open();
    try {
      await page.evaluate(() => {
        const seen: string[] = ((window as any).__seen = []);
        window.addEventListener("keydown", (e) => seen.push(`${e.key}:${e.defaultPrevented}`));
        document.addEventListener("mousedown", (e) => seen.push(`button${e.button}:${e.defaultPrevented}`));
        document.addEventListener("mouseup", (e) => seen.push(`up${e.button}:${e.defaultPrevented}`));
      });
      await page.locator(".main__bar").click();
      await page.evaluate(() => ((window as any).__seen.length = 0));
      for (const key of ["Control+p", "Control+s", "F3", "Alt+ArrowLeft", "F12", "a"]) await page.keyboard.press(key);
      await page.mouse.move(600, 500);
      await page.mouse.down({ button: "middle" });
      await page.mouse.up({ button: "middle" });
      await page.locator(".main__bar").dispatchEvent("mouseup", { button: 3 });
      expect(await page.evaluate(() => (window as any).__seen)).toEqual([
        "Control:false",
        "p:true",
        "Control:false",
        "s:true",
        "F3:true",
        "Alt:false",
        "ArrowLeft:true",
        "F12:false",
        "a:false",
        "button1:true",
        "up1:false",
        "up3:true",
      ]);
    } finally {
      await context.close();
    }
  });

  it("switches to covers and back, keeping the selection", async () => {
    const { context, page } = await open();
    try {
      await page.getByRole("row", { name: /Paper Crowns/ }).click();
      await page.getByRole("group", { name: "Layout" }).getByRole("button", { name: "Covers" }).click();
      const grid = page.getByRole("listbox", { name: "Games" });
      await grid.waitFor();
      expect(await grid.getByRole("option").count()).toBe(5);
      expect(await grid.getByRole("option", { selected: true }).textContent()).toContain("Paper Crowns");
      expect(await page.getByRole("button", { name: "Covers" }).getAttribute("aria-pressed")).toBe("true");
      await grid.getByRole("option", { name: /Tidewater Hall/ }).click();
      await page.getByRole("button", { name: "List" }).click();
      await page.getByRole("grid", { name: "Games" }).waitFor();
      expect(await page.locator('.tr[aria-selected="true"] .col-title__name').textContent()).toBe("Tidewater Hall");
    } finally {
      await context.close();
    }
  });

  it("fits the table's columns to the window", async () => {
    const headers = async (width: number) => {
      const { context, page } = await open({ width, height: 700 });
      try {
        // The sortable columns' names; the cover and action columns are named for screen readers only.
        const names = await page.locator('[role="columnheader"] .th__btn').allTextContents();
        const covers = await page.locator(".tbody .tr .col-art").count();
        const inlineStars = await page.locator(".tbody .col-title .mini-stars").count();
        return { names: names.filter((n) => n !== ""), covers: covers > 0, inlineStars: inlineStars > 0 };
      } finally {
        await context.close();
      }
    };
    expect(await headers(1700)).toEqual({
      names: ["Name", "Version", "Rating", "Played", "Status", "Updated"],
      covers: true,
      inlineStars: false,
    });
    expect(await headers(1280)).toEqual({ names: ["Name", "Version", "Status", "Updated"], covers: true, inlineStars: true });
    expect(await headers(1100)).toEqual({ names: ["Name", "Version", "Status"], covers: true, inlineStars: true });
    expect(await headers(1000)).toEqual({ names: ["Name", "Version", "Status"], covers: false, inlineStars: true });
  });

  it("uses the light scheme's colours when the system prefers light", async () => {
    const dark = await open();
    const light = await open({ scheme: "light" });
    try {
      const bg = (page: Page) => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      expect(await bg(dark.page)).toBe("rgb(24, 26, 29)");
      expect(await bg(light.page)).toBe("rgb(242, 242, 243)");
    } finally {
      await dark.context.close();
      await light.context.close();
    }
  });
});
