// The page inside a (fake) desktop host: start sequence, events, commands and failures.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser, Locator, Page } from "playwright-core";
import { installFakeHost, type FakeHostConfig } from "./fakeHost";
import { launch, openPage, PageServer } from "./harness";
import { calls, callsOf, card, emit, notice, setAnswer, setReject, settle, startAnswers, waitHeld, waitListening } from "./host";

let server: PageServer;
let browser: Browser;

// A 1×1 PNG served as a working cover.
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
  "base64",
);

beforeAll(async () => {
  server = new PageServer();
  server.routes.set("/files//data/covers/1.png", { type: "image/png", body: PNG });
  await server.start();
  browser = await launch();
});

afterAll(async () => {
  await browser?.close();
  await server?.stop();
});


const LIBRARY = [
  card(1, "Amber Coast", { cover: "/data/covers/1.png" }),
  card(2, "Broken Lantern", { cover: "/data/covers/2.jpg" }),
  card(3, "Cinder Road", { standing: { kind: "caughtUp", version: "1.0" } }),
];

const answers = (over: Record<string, unknown> = {}) => startAnswers(LIBRARY, over);

async function openLive(config: FakeHostConfig, size?: { width: number; height: number }) {
  const { context, page } = await openPage(browser, server, { init: { fn: installFakeHost, arg: config }, ...size });
  return { context, page };
}

/** Notes in `window.__seen` what the page shows until its first rows: "Reading your library…", an
 * inspector saying nothing is selected, and whether the inspector came with those rows. */
function watchFirstRows() {
  const w = window as any;
  w.__seen = { none: false, reading: false, inspectorWithFirstRows: null };
  const look = () => {
    if (document.querySelector(".inspector__none")) w.__seen.none = true;
    if (w.__seen.inspectorWithFirstRows !== null) return;
    if (document.body?.textContent?.includes("Reading your library…")) w.__seen.reading = true;
    if (document.querySelector(".tbody .tr")) w.__seen.inspectorWithFirstRows = document.querySelector(".inspector__title") !== null;
  };
  look();
  new MutationObserver(look).observe(document, { childList: true, subtree: true, characterData: true });
}

const rowTitles = (page: Page) => page.locator(".tbody .tr .col-title__name").allTextContents();

describe("in the desktop host", () => {
  it("starts with library, check_state, update_status, whats_new and app_info in that order", async () => {
    const start = Date.now();
    const { context, page } = await openPage(browser, server, {
      init: { fn: installFakeHost, arg: { answers: answers(), hold: ["whats_new"] } },
      clock: start,
    });
    try {
      // The notice stays for 3.2 s of the page's time: that time stands still while the test looks.
      await waitHeld(page, "whats_new");
      await page.clock.pauseAt(start + 60_000);
      await settle(page, "whats_new", { version: "1.1.0", notes: null, fresh: true });
      await notice(page).getByText("Veskaro is now 1.1.0. What's new is in Settings.").waitFor();
      // The inspector asks for the shown game's saves on its own; the start sequence is the rest.
      const sequence = (await calls(page)).filter((name) => name !== "saves");
      expect(sequence).toEqual(["library", "check_state", "update_status", "whats_new", "app_info"]);
      expect(await page.locator(".shell").getAttribute("data-source")).toBe("engine");
      await page.getByText("Not checked yet").waitFor();
      expect(await page.locator(".statusbar__source").textContent()).toBe("Library");
    } finally {
      await context.close();
    }
  });

  it("reloads the list on library:changed", async () => {
    const { context, page } = await openLive({ answers: answers() });
    try {
      await expect.poll(() => rowTitles(page)).toEqual(["Amber Coast", "Broken Lantern"]);
      await waitListening(page, "library:changed");
      await setAnswer(page, "library", [...LIBRARY, card(4, "Dawn Ferry", { threadUpdated: "2024-06-01" })]);
      await emit(page, "library:changed", null);
      await expect.poll(() => rowTitles(page)).toEqual(["Dawn Ferry", "Amber Coast", "Broken Lantern"]);
      expect((await calls(page)).filter((c) => c === "library")).toHaveLength(2);
    } finally {
      await context.close();
    }
  });

  it("answers a burst of library:changed with one read in flight and one more after it", async () => {
    const { context, page } = await openLive({ answers: answers() });
    try {
      await expect.poll(() => rowTitles(page)).toEqual(["Amber Coast", "Broken Lantern"]);
      await waitListening(page, "library:changed");
      await setAnswer(page, "library", [...LIBRARY, card(4, "Dawn Ferry", { threadUpdated: "2024-06-01" })]);
      await page.evaluate(() => {
        for (let i = 0; i < 1000; i++) (window as any).__host.emit("library:changed", null);
      });
      await expect.poll(() => rowTitles(page)).toEqual(["Dawn Ferry", "Amber Coast", "Broken Lantern"]);
      // The first read at start, the one the burst started, and one more for the notices that came during it.
      expect((await calls(page)).filter((c) => c === "library")).toHaveLength(3);
    } finally {
      await context.close();
    }
  });

  it("follows the update check through its events", async () => {
    const { context, page } = await openLive({ answers: answers() });
    try {
      await waitListening(page, "check:done");
      await emit(page, "check:progress", { done: 2, total: 7 });
      await page.getByText("Checking… 2/7").waitFor();
      expect(await page.getByRole("button", { name: "Check F95zone for updates now" }).isDisabled()).toBe(true);

      await emit(page, "check:done", { updates: ["Amber Coast 1.1", "Cinder Road 2.0"], error: null, checkedAt: Math.floor(Date.now() / 1000) });
      await notice(page).getByText("2 new versions: \u2068Amber Coast 1.1\u2069, \u2068Cinder Road 2.0\u2069…").waitFor();
      await page.getByText("Checked just now").waitFor();

      // A scheduled check that finds nothing says nothing.
      await emit(page, "check:done", { updates: [], error: null, checkedAt: Math.floor(Date.now() / 1000) - 600 });
      // The check's time and its notice are set by one event, so they show in the same render.
      await page.getByText("Checked 10 min ago").waitFor();
      expect(await notice(page).textContent()).toBe("2 new versions: \u2068Amber Coast 1.1\u2069, \u2068Cinder Road 2.0\u2069…");

      // One the user started does.
      await setAnswer(page, "check_state", { running: true, lastChecked: null });
      await page.getByRole("button", { name: "Check F95zone for updates now" }).click();
      await page.getByText("Checking F95zone…").waitFor();
      expect(await calls(page)).toContain("check_now");
      await emit(page, "check:done", { updates: [], error: null, checkedAt: Math.floor(Date.now() / 1000) });
      await notice(page).getByText("Checked F95zone: no new versions.").waitFor();

      await emit(page, "check:done", { updates: [], error: "couldn't reach F95zone (timeout)", checkedAt: 0 });
      await notice(page).getByText("Couldn't check for updates: couldn't reach F95zone (timeout)").waitFor();
      await page.getByText("Not checked yet").waitFor();
    } finally {
      await context.close();
    }
  });

  it("reports the end of a play session and shows a game asked for by the browser", async () => {
    const { context, page } = await openLive({ answers: answers() });
    try {
      await waitListening(page, "app:show-game");
      await emit(page, "game:session", { id: 1, title: "Amber Coast", secs: 5400 });
      await notice(page).getByText("Played Amber Coast for 1 h 30 min.").waitFor();

      await page.getByRole("textbox", { name: "Search your library" }).fill("amber");
      await emit(page, "app:show-game", 3);
      await page.getByRole("main", { name: "All games" }).waitFor();
      expect(await page.getByRole("textbox", { name: "Search your library" }).inputValue()).toBe("");
      expect(await page.getByRole("columnheader", { name: "Updated" }).getAttribute("aria-sort")).toBe("descending");
      await page.getByRole("complementary", { name: "Cinder Road details" }).waitFor();
      expect(await page.locator('.tr[aria-selected="true"]').getAttribute("id")).toBe("game-3");
    } finally {
      await context.close();
    }
  });

  it("keeps the selected game in view in a long list, drawing only the rows that show", async () => {
    const many = Array.from({ length: 300 }, (_, i) =>
      card(1000 + i, `Game ${String(i).padStart(3, "0")}`, { threadUpdated: null }),
    );
    const { context, page } = await openLive({ answers: answers({ library: many }) });
    try {
      await page.getByRole("button", { name: /^All games/ }).click();
      await page.getByRole("columnheader", { name: "Name" }).getByRole("button").click();
      await page.getByRole("row", { name: /Game 000/ }).waitFor();
      expect(await page.locator(".tbody .tr").count()).toBeLessThan(60);
      expect(await page.getByRole("grid", { name: "Games" }).getAttribute("aria-rowcount")).toBe("301");

      const inView = async (name: string) => {
        const table = (await page.getByRole("grid", { name: "Games" }).boundingBox())!;
        const row = (await page.getByRole("row", { name: new RegExp(name) }).boundingBox())!;
        return row.y >= table.y + 26 - 1 && row.y + row.height <= table.y + table.height + 1;
      };
      for (let i = 0; i < 20; i++) await page.keyboard.press("ArrowDown");
      expect(await page.locator('.tr[aria-selected="true"] .col-title__name').textContent()).toBe("Game 020");
      expect(await inView("Game 020")).toBe(true);

      await waitListening(page, "app:show-game");
      await emit(page, "app:show-game", 1250);
      await page.getByRole("complementary", { name: "Game 250 details" }).waitFor();
      await expect.poll(() => inView("Game 250")).toBe(true);
    } finally {
      await context.close();
    }
  });

  it("shows one notice at a time, each for its own 3.2 seconds", async () => {
    const start = Date.now();
    const { context, page } = await openPage(browser, server, {
      init: { fn: installFakeHost, arg: { answers: answers() } },
      clock: start,
    });
    try {
      await waitListening(page, "game:session");
      // From here the page's time moves only when the test moves it.
      await page.clock.pauseAt(start + 60_000);
      await emit(page, "game:session", { id: 1, title: "Amber Coast", secs: 59 });
      await notice(page).getByText("Played Amber Coast for under a minute.").waitFor();
      await page.clock.runFor(2000);
      await emit(page, "game:session", { id: 2, title: "Broken Lantern", secs: 3570 });
      await notice(page).getByText("Played Broken Lantern for 1 h.").waitFor();
      expect(await notice(page).count()).toBe(1);
      // Past the first notice's end, the second is still there, until its own end.
      await page.clock.runFor(3199);
      expect(await notice(page).textContent()).toBe("Played Broken Lantern for 1 h.");
      await page.clock.runFor(1);
      await page.locator(".toast").waitFor({ state: "detached" });
      expect(await notice(page).textContent()).toBe("");
    } finally {
      await context.close();
    }
  });

  it("shows a rejected command's text, and a general sentence for anything else", async () => {
    const { context, page } = await openLive({
      answers: answers(),
      reject: { play: "Cinder Road is already running." },
    });
    try {
      await page.getByRole("row", { name: /Amber Coast/ }).getByRole("button", { name: "Play" }).click();
      await notice(page).getByText("Cinder Road is already running.").waitFor();
      expect(await callsOf(page, "play")).toEqual([{ id: 1 }]);

      await setReject(page, "play", { code: 7 });
      await page.getByRole("row", { name: /Broken Lantern/ }).dblclick();
      await notice(page).getByText("Something went wrong.").waitFor();

      // Success raises the action's own notice.
      await page.evaluate(() => delete (window as any).__host.state.reject.open_thread);
      await page.getByRole("button", { name: "Open thread" }).click();
      await notice(page).getByText("Opened Broken Lantern on F95zone in your browser.").waitFor();
    } finally {
      await context.close();
    }
  });

  it("shows the message when the library can't be read, and tries again", async () => {
    const { context, page } = await openLive({ answers: answers(), reject: { library: "library database: disk I/O error" } });
    try {
      await page.getByText("Couldn't read your library: library database: disk I/O error").waitFor();
      // Nothing was counted: the status bar claims no number of games.
      expect(await page.locator(".statusbar__tally").textContent()).toBe("");
      await page.evaluate(() => delete (window as any).__host.state.reject.library);
      await page.getByRole("button", { name: "Try again" }).click();
      await expect.poll(() => rowTitles(page)).toEqual(["Amber Coast", "Broken Lantern"]);
      expect(await page.locator(".statusbar__tally").textContent()).toMatch(/^3 games/);
    } finally {
      await context.close();
    }
  });

  it("loads covers through the host and falls back to the generated picture", async () => {
    const { context, page } = await openLive({ answers: answers() });
    try {
      const amber = page.getByRole("row", { name: /Amber Coast/ });
      const broken = page.getByRole("row", { name: /Broken Lantern/ });
      await amber.locator("img").waitFor();
      expect(await amber.locator("img").getAttribute("src")).toBe("/files/%2Fdata%2Fcovers%2F1.png");
      const rowScene = broken.getByRole("img", { name: "Broken Lantern" });
      await rowScene.waitFor();
      expect(await broken.locator("img").count()).toBe(0);
      // The scene is the same for the same thread wherever it is drawn: the sky's colour in its
      // top left corner, as drawn.
      const sky = (canvas: Locator) =>
        canvas.evaluate((c: HTMLCanvasElement) => Array.from(c.getContext("2d")!.getImageData(1, 1, 1, 1).data).join());
      await expect.poll(() => sky(rowScene)).not.toBe("0,0,0,0");
      await broken.click();
      const inspectorScene = page
        .getByRole("complementary", { name: "Broken Lantern details" })
        .getByRole("img", { name: "Broken Lantern" });
      await expect.poll(() => sky(inspectorScene)).toBe(await sky(rowScene));

      // A row that showed a cover that failed still tries the cover of the game it shows next.
      const search = page.getByRole("textbox", { name: "Search your library" });
      await search.fill("Lantern");
      await expect.poll(() => rowTitles(page)).toEqual(["Broken Lantern"]);
      await search.fill("");
      await expect.poll(() => rowTitles(page)).toEqual(["Amber Coast", "Broken Lantern"]);
      await amber.locator("img").waitFor();
    } finally {
      await context.close();
    }
  });

  it("draws each row's generated picture in the row's place, and again after a sort", async () => {
    const library = [
      card(1, "Amber Coast", { cover: "/data/covers/1.png" }),
      card(21, "Dusk Harbor"),
      card(22, "Ember Glass"),
      card(23, "Frost Orchard"),
    ];
    const { context, page } = await openLive({ answers: startAnswers(library) });
    try {
      // A cover's sky near its top left corner and its front ridge near its bottom left one, as
      // the list shows them: from the one canvas laid over the column of covers, at the place of
      // the row's cover (transparent where nothing is drawn).
      const listColours = (title: string) =>
        page.getByRole("row", { name: new RegExp(title) }).locator(".cover").evaluate((cover) => {
          const art = document.querySelector<HTMLCanvasElement>(".row-art")!;
          const at = cover.getBoundingClientRect();
          const box = art.getBoundingClientRect();
          const ratio = art.width / box.width;
          const pixel = (x: number, y: number) =>
            Array.from(art.getContext("2d")!.getImageData(Math.round(x * ratio), Math.round(y * ratio), 1, 1).data).join();
          const left = at.left - box.left + 4;
          return [pixel(left, at.top - box.top + 4), pixel(left, at.bottom - box.top - 4)];
        });
      const inspectorColours = async (title: string) => {
        await page.getByRole("row", { name: new RegExp(title) }).click();
        const scene = page.getByRole("complementary", { name: `${title} details` }).getByRole("img", { name: title });
        await expect.poll(() => scene.evaluate((c: HTMLCanvasElement) => c.getContext("2d")!.getImageData(4, 4, 1, 1).data[3])).toBe(255);
        return scene.evaluate((c: HTMLCanvasElement) => {
          const pixel = (x: number, y: number) => Array.from(c.getContext("2d")!.getImageData(x, y, 1, 1).data).join();
          return [pixel(4, 4), pixel(4, c.height - 4)];
        });
      };
      const titles = ["Dusk Harbor", "Ember Glass", "Frost Orchard"];
      const colours: string[][] = [];
      for (const title of titles) colours.push(await inspectorColours(title));
      expect(new Set(colours.map(([sky]) => sky)).size).toBe(3);
      const expectInPlace = async () => {
        for (const [i, title] of titles.entries()) expect(await listColours(title)).toEqual(colours[i]);
        expect(await listColours("Amber Coast")).toEqual(["0,0,0,0", "0,0,0,0"]);
      };
      await expectInPlace();
      await page.getByRole("columnheader", { name: /Name/ }).getByRole("button").click();
      await page.getByRole("columnheader", { name: /Name/ }).getByRole("button").click();
      await expect.poll(() => rowTitles(page)).toEqual(["Frost Orchard", "Ember Glass", "Dusk Harbor", "Amber Coast"]);
      await expectInPlace();
    } finally {
      await context.close();
    }
  });

  it("draws the list before the inspector when the library comes after the page, which never says nothing is selected meanwhile", async () => {
    const { context, page } = await openLive({ answers: answers(), hold: ["library"] });
    try {
      await page.waitForFunction(() => (window as any).__host.isHeld("library"));
      await page.getByText("Reading your library…").waitFor();
      await page.evaluate(watchFirstRows);
      await page.evaluate((library) => (window as any).__host.settle("library", library), LIBRARY);
      await page.getByRole("complementary", { name: "Amber Coast details" }).waitFor();
      expect(await page.evaluate(() => (window as any).__seen)).toEqual({ none: false, reading: true, inspectorWithFirstRows: false });
    } finally {
      await context.close();
    }
  });

  it("draws a library read quickly in its first frame, list and inspector, with no \"Reading your library…\"", async () => {
    const { context, page } = await openPage(browser, server, {
      init: [{ fn: installFakeHost, arg: { answers: answers() } }, { fn: watchFirstRows }],
    });
    try {
      await page.getByRole("complementary", { name: "Amber Coast details" }).waitFor();
      expect(await page.evaluate(() => (window as any).__seen)).toEqual({ none: false, reading: false, inspectorWithFirstRows: true });
    } finally {
      await context.close();
    }
  });

  it("changes a row's colours at once when it takes another game, and fades them again after", async () => {
    const kinds = ["newToPlay", "caughtUp", "notInstalled", "updateAvailable"];
    const library = Array.from({ length: 40 }, (_, i) =>
      card(500 + i, `Mixed ${String(i).padStart(2, "0")}`, {
        standing: { kind: kinds[i % 4], version: "1.0", installed: "0.9", latest: "1.0" },
        folder: kinds[i % 4] === "notInstalled" ? null : `/games/${i}`,
      }),
    );
    const { context, page } = await openLive({ answers: answers({ library }) });
    try {
      await page.getByRole("button", { name: /^All games/ }).click();
      await page.getByRole("row", { name: /Mixed 00/ }).waitFor();
      await page.evaluate(() => {
        (window as any).__fadingRows = () =>
          document
            .getAnimations()
            .filter((a) => a instanceof CSSTransition && ((a.effect as KeyframeEffect).target as Element | null)?.closest(".tbody")).length;
      });
      // Every row in view takes another game, of another standing, with another button.
      const afterSort = await page.evaluate(async () => {
        document.querySelector<HTMLElement>('[role="columnheader"] .th__btn')!.click();
        await new Promise<void>((resolve) => queueMicrotask(resolve));
        return (window as any).__fadingRows() as number;
      });
      expect(afterSort).toBe(0);
      // Hovering a row still fades it once the new games have shown. The fades are counted as they
      // start: one lasts 120 ms, which a loaded machine can let pass before a poll looks.
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      await page.evaluate(() => {
        (window as any).__rowFadesStarted = 0;
        document.addEventListener("transitionrun", (event) => {
          if ((event.target as Element).closest(".tbody")) (window as any).__rowFadesStarted++;
        });
      });
      await page.getByRole("row", { name: /Mixed 05/ }).hover();
      await expect.poll(() => page.evaluate(() => (window as any).__rowFadesStarted as number)).toBeGreaterThan(0);
    } finally {
      await context.close();
    }
  });

  it("drives the window buttons and opens the folder dialog on a drop", async () => {
    const { context, page } = await openLive({ answers: answers() });
    try {
      const win = page.getByRole("group", { name: "Window" });
      await win.getByRole("button", { name: "Maximize" }).click();
      await win.getByRole("button", { name: "Restore down" }).waitFor();
      await page.locator(".chrome__spacer").dblclick();
      await win.getByRole("button", { name: "Maximize" }).waitFor();
      await page.locator(".chrome__spacer").click();
      await win.getByRole("button", { name: "Minimize" }).click();
      await win.getByRole("button", { name: "Close to the tray" }).click();
      const ops = await page.evaluate(() => (window as any).__host.windowOps as string[]);
      // A double press on the bar: the first press starts a move, the second toggles.
      expect(ops).toEqual(["toggleMaximize", "startDragging", "toggleMaximize", "startDragging", "minimize", "close"]);

      await waitListening(page, "dragdrop");
      await emit(page, "dragdrop", { type: "enter", paths: [] });
      expect(await page.getByText("Drop a folder to add the games in it").count()).toBe(0);
      await emit(page, "dragdrop", { type: "enter", paths: ["/games/new", "/games/other"] });
      await page.getByText("Drop a folder to add the games in it").waitFor();
      await emit(page, "dragdrop", { type: "drop", paths: ["/games/new", "/games/other"] });
      await page.getByRole("dialog", { name: "Add a folder of games" }).waitFor();
      await expect.poll(() => callsOf(page, "scan_folder")).toEqual([{ path: "/games/new" }]);
      expect(await page.getByText("Drop a folder to add the games in it").count()).toBe(0);
    } finally {
      await context.close();
    }
  });

  it("opens a game's thread on a middle click without selecting it", async () => {
    const { context, page } = await openLive({ answers: answers() });
    try {
      await page.getByRole("row", { name: /Broken Lantern/ }).click({ button: "middle" });
      await notice(page).getByText("Opened Broken Lantern on F95zone in your browser.").waitFor();
      expect(await callsOf(page, "open_thread")).toEqual([{ id: 2 }]);
      expect(await page.locator('.tr[aria-selected="true"]').getAttribute("id")).toBe("game-1");
    } finally {
      await context.close();
    }
  });

  it("keeps the table's relative times current with the 30-second redraw", async () => {
    const start = Date.now();
    const played = card(1, "Amber Coast", { playtimeSecs: 600, lastPlayed: Math.floor(start / 1000) - 30 });
    const { context, page } = await openPage(browser, server, {
      init: { fn: installFakeHost, arg: { answers: answers({ library: [played] }) } },
      width: 1600,
      clock: start,
    });
    try {
      const ago = page.locator("#game-1 .played__ago");
      await expect.poll(() => ago.textContent()).toBe("just now");
      await page.clock.runFor(61_000);
      await expect.poll(() => ago.textContent()).toBe("1 min ago");
    } finally {
      await context.close();
    }
  });

  it("offers the downloaded update in the title bar", async () => {
    const { context, page } = await openLive({ answers: answers({ restart_to_update: null }) });
    try {
      await waitListening(page, "app:update");
      await emit(page, "app:update", {
        phase: { state: "ready", version: "1.2.0", notes: null },
        current: "1.0.0",
        auto: true,
        checkedAt: null,
      });
      await page.getByRole("button", { name: "Restart to update to 1.2.0" }).click();
      expect(await calls(page)).toContain("restart_to_update");
    } finally {
      await context.close();
    }
  });
});
