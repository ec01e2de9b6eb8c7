import { describe, expect, it } from "vitest";
import {
  distinctLabels,
  filterBySearch,
  LISTS,
  libraryCounts,
  listById,
  nextSort,
  prepareLibrary,
  primaryActionOf,
  rowsOf,
  shownGame,
  sortGames,
  keyStep,
  stepSelection,
  type Sort,
} from "../lists";
import type { GameCard, Standing } from "../types";

let nextId = 1;
function card(over: Partial<GameCard> = {}): GameCard {
  return {
    id: nextId++,
    title: "Game",
    developer: "Dev",
    engine: "renPy",
    latestVersion: "1.0",
    devStatus: "ongoing",
    threadUpdated: "2024-01-01",
    cover: null,
    standing: { kind: "caughtUp", version: "1.0" },
    folder: null,
    launch: null,
    localEngine: null,
    playtimeSecs: 0,
    lastPlayed: null,
    running: false,
    notes: "",
    rating: 0,
    labels: [],
    muted: false,
    ...over,
  };
}

const titles = (games: GameCard[]) => games.map((g) => g.title);
const sorted = (games: GameCard[], key: Sort["key"], desc: boolean) => titles(sortGames(games, { key, desc }));

describe("sortGames", () => {
  it("runs updated newest first, equal dates A to Z, undated last; ascending reverses all", () => {
    const games = [
      card({ title: "Undated", threadUpdated: null }),
      card({ title: "Beta", threadUpdated: "2024-03-01" }),
      card({ title: "Alpha", threadUpdated: "2024-03-01" }),
      card({ title: "Old", threadUpdated: "2023-01-01" }),
    ];
    expect(sorted(games, "updated", true)).toEqual(["Alpha", "Beta", "Old", "Undated"]);
    expect(sorted(games, "updated", false)).toEqual(["Undated", "Old", "Beta", "Alpha"]);
  });

  it("compares versions by the value of their digit runs", () => {
    const games = ["0.9", "0.10", "0.2"].map((v) => card({ title: v, latestVersion: v }));
    expect(sorted(games, "version", false)).toEqual(["0.2", "0.9", "0.10"]);
    expect(sorted(games, "version", true)).toEqual(["0.10", "0.9", "0.2"]);
  });

  it("puts equal ratings in reverse title order when descending", () => {
    const games = [
      card({ title: "Alpha", rating: 4 }),
      card({ title: "Gamma", rating: 5 }),
      card({ title: "Beta", rating: 4 }),
    ];
    expect(sorted(games, "rating", true)).toEqual(["Gamma", "Beta", "Alpha"]);
    expect(sorted(games, "rating", false)).toEqual(["Alpha", "Beta", "Gamma"]);
  });

  it("orders status by standing, each group newest thread first", () => {
    const s = (kind: Standing["kind"]): Standing =>
      kind === "newToPlay" || kind === "caughtUp"
        ? { kind, version: "1" }
        : kind === "updateAvailable"
          ? { kind, installed: "1", latest: "2" }
          : { kind };
    const games = [
      card({ title: "abandoned", standing: s("abandoned") }),
      card({ title: "caughtUp", standing: s("caughtUp") }),
      card({ title: "new old", standing: s("newToPlay"), threadUpdated: "2023-01-01" }),
      card({ title: "completed", standing: s("completed") }),
      card({ title: "notInstalled", standing: s("notInstalled") }),
      card({ title: "update", standing: s("updateAvailable") }),
      card({ title: "new fresh", standing: s("newToPlay"), threadUpdated: "2024-05-01" }),
    ];
    expect(sorted(games, "status", false)).toEqual([
      "new fresh",
      "new old",
      "update",
      "caughtUp",
      "notInstalled",
      "completed",
      "abandoned",
    ]);
  });

  it("sorts played by playtime then last play, keeping full ties in library order", () => {
    const games = [
      card({ title: "tie 1", playtimeSecs: 60, lastPlayed: 5 }),
      card({ title: "more", playtimeSecs: 600 }),
      card({ title: "tie 2", playtimeSecs: 60, lastPlayed: 5 }),
      card({ title: "later", playtimeSecs: 60, lastPlayed: 9 }),
      card({ title: "none", playtimeSecs: 0, lastPlayed: null }),
    ];
    expect(sorted(games, "played", true)).toEqual(["more", "later", "tie 1", "tie 2", "none"]);
  });

  describe("by title", () => {
    const collator = new Intl.Collator();
    // Equal titles keep the library's order, which the ids tell apart.
    const byCollator = (games: GameCard[], dir = 1) =>
      [...games].sort((a, b) => dir * collator.compare(a.title, b.title)).map((g) => g.id);
    const ids = (games: GameCard[]) => games.map((g) => g.id);
    const TITLES = ["Café", "cafe", "Cafe\u0301", "Éclair", "eclair", "f", "Zebra", "zebra", "10 Days", "2 Days", "_Tag", "Café"];
    const library = () => TITLES.map((title, n) => card({ title, threadUpdated: "2024-01-01", rating: n % 2 }));

    it("orders titles as the collator does, equal titles in library order", () => {
      const games = library();
      expect(ids(sortGames(games, { key: "title", desc: false }))).toEqual(byCollator(games));
      expect(ids(sortGames(games, { key: "title", desc: true }))).toEqual(byCollator(games, -1));
    });

    it.each([
      ["updated", (g: GameCard[]) => byCollator(g)],
      ["rating", (g: GameCard[]) => [...byCollator(g.filter((c) => c.rating === 0)), ...byCollator(g.filter((c) => c.rating === 1))]],
    ] as [Sort["key"], (g: GameCard[]) => number[]][])("breaks %s ties by title, whether the titles were ranked or not", (key, expected) => {
      const dir = key === "updated" ? { desc: true } : { desc: false };
      const unranked = library();
      expect(ids(sortGames(unranked, { key, ...dir }))).toEqual(expected(unranked));
      const ranked = library();
      sortGames(ranked, { key: "title", desc: false });
      expect(ids(sortGames(ranked, { key, ...dir }))).toEqual(expected(ranked));
    });

    it("follows a renamed game and new games into the next library", () => {
      const first = library();
      sortGames(first, { key: "title", desc: false });
      // A changed game comes as a new card in a new array, as do added games.
      const renamed = first.map((g) => (g.title === "f" ? { ...g, title: "Ångström" } : g));
      const second = [...renamed, card({ title: "Cafe\u0301 noir" }), card({ title: "ångström" }), card({ title: "" })];
      expect(ids(sortGames(second, { key: "title", desc: false }))).toEqual(byCollator(second));
      expect(ids(sortGames(first, { key: "title", desc: false }))).toEqual(byCollator(first));
    });
  });

  it("leaves the input untouched", () => {
    const games = [card({ title: "B" }), card({ title: "A" })];
    sortGames(games, { key: "title", desc: false });
    expect(titles(games)).toEqual(["B", "A"]);
  });
});

describe("nextSort", () => {
  it.each([
    [{ key: "title", desc: false }, "title", { key: "title", desc: true }],
    [{ key: "title", desc: false }, "updated", { key: "updated", desc: true }],
    [{ key: "title", desc: false }, "rating", { key: "rating", desc: true }],
    [{ key: "title", desc: false }, "played", { key: "played", desc: true }],
    [{ key: "updated", desc: true }, "version", { key: "version", desc: false }],
    [{ key: "updated", desc: true }, "status", { key: "status", desc: false }],
    [{ key: "updated", desc: true }, "updated", { key: "updated", desc: false }],
  ] as [Sort, Sort["key"], Sort][])("%o then %s", (from, key, expected) => {
    expect(nextSort(from, key)).toEqual(expected);
  });
});

describe("primaryActionOf", () => {
  const newToPlay: Standing = { kind: "newToPlay", version: "1" };
  const caughtUp: Standing = { kind: "caughtUp", version: "1" };
  it.each([
    ["running wins over everything", { running: true, standing: { kind: "updateAvailable", installed: "1", latest: "2" } }, "running", "Playing", "play", "running"],
    ["an update is fetched", { standing: { kind: "updateAvailable", installed: "1", latest: "2" }, folder: "D:\\x" }, "get", "Update", "download", "amber"],
    ["not installed is downloaded", { standing: { kind: "notInstalled" } }, "get", "Download", "download", "plain"],
    ["new with a folder plays in accent", { standing: newToPlay, folder: "D:\\x" }, "play", "Play", "play", "accent"],
    ["caught up with a folder plays plainly", { standing: caughtUp, folder: "D:\\x" }, "play", "Play", "play", "plain"],
    ["new without a folder is located in accent", { standing: newToPlay }, "locate", "Locate", "folder", "accent"],
    ["completed without a folder is located", { standing: { kind: "completed" } }, "locate", "Locate", "folder", "plain"],
  ] as [string, Partial<GameCard>, string, string, string, string][])("%s", (_, over, kind, label, icon, tone) => {
    expect(primaryActionOf(card(over))).toEqual({ kind, label, icon, tone });
  });
});

describe("lists and search", () => {
  const games = [
    card({ title: "Lanterns", developer: "Mothlight", standing: { kind: "newToPlay", version: "1" }, labels: ["Favourites"] }),
    card({ title: "Paper Crowns", developer: "Ninth Floor", standing: { kind: "updateAvailable", installed: "1", latest: "2" } }),
    card({ title: "Glasswing", developer: "Copperleaf", standing: { kind: "notInstalled" }, labels: ["later", "Favourites"] }),
  ];

  it.each([
    ["upNext", ["Lanterns", "Paper Crowns"]],
    ["updateAvailable", ["Paper Crowns"]],
    ["notInstalled", ["Glasswing"]],
    ["all", ["Lanterns", "Paper Crowns", "Glasswing"]],
    ["label:Favourites", ["Lanterns", "Glasswing"]],
    ["label:favourites", []],
    ["no such list", ["Lanterns", "Paper Crowns", "Glasswing"]],
  ])("list %s", (id, expected) => {
    expect(titles(games.filter(listById(id).match))).toEqual(expected);
  });

  it.each([
    ["MOTH", ["Lanterns"]],
    ["  crowns ", ["Paper Crowns"]],
    ["floor", ["Paper Crowns"]],
    ["zzz", []],
  ])("search %j looks at titles and developers", (q, expected) => {
    expect(titles(filterBySearch(games, q))).toEqual(expected);
  });

  it("finds a game by its new title once it changed, not by its old one", () => {
    const before = [card({ title: "Old Name", developer: "Studio" }), card({ title: "Other", developer: "Studio" })];
    expect(titles(filterBySearch(before, "old"))).toEqual(["Old Name"]);
    // A changed game comes as a new card in a new array...
    const replaced = [card({ ...before[0], title: "Fresh Name" }), before[1]];
    expect(titles(filterBySearch(replaced, "old"))).toEqual([]);
    expect(titles(filterBySearch(replaced, "FRESH"))).toEqual(["Fresh Name"]);
    // ...and a card changed in place is not searched by its old texts either.
    replaced[1].developer = "Oldcastle";
    expect(titles(filterBySearch(replaced, "old"))).toEqual(["Other"]);
  });

  it("sorts and searches alike while a library is readied, and after", () => {
    const slices: (() => void)[] = [];
    const first = Array.from({ length: 6000 }, (_, n) => card({ title: `Game ${n % 2 ? "É" : "e"}${n}`, developer: `Dev ${n}` }));
    const second = first.map((g, n) => (n === 5999 ? { ...g, title: "Eclipse" } : g));
    const byTitle: Sort = { key: "title", desc: false };
    const expected = (games: GameCard[], q: string) =>
      titles(games.filter((g) => g.title.toLowerCase().includes(q)).sort((a, b) => new Intl.Collator().compare(a.title, b.title)));
    prepareLibrary(first, (slice) => slices.push(slice));
    slices.shift()!();
    expect(slices).toHaveLength(1);
    expect(titles(rowsOf(second, "all", "ecl", byTitle))).toEqual(["Eclipse"]);
    expect(titles(rowsOf(second, "all", "e59", byTitle))).toEqual(expected(second, "e59"));
    while (slices.length) slices.shift()!();
    expect(titles(rowsOf(first, "all", "e59", byTitle))).toEqual(expected(first, "e59"));
    expect(titles(rowsOf(second, "all", "ecl", byTitle))).toEqual(["Eclipse"]);
  });

  it("searches the whole library whatever the list; spaces only is no search", () => {
    const sort: Sort = { key: "title", desc: false };
    expect(titles(rowsOf(games, "notInstalled", "lantern", sort))).toEqual(["Lanterns"]);
    expect(titles(rowsOf(games, "notInstalled", "   ", sort))).toEqual(["Glasswing"]);
  });

  it("lists each label once in locale order", () => {
    expect(distinctLabels(games)).toEqual(["Favourites", "later"]);
  });

  it("counts each list's and each label's members as the lists themselves hold them", () => {
    const mixed = [
      ...games,
      card({ standing: { kind: "completed" }, labels: ["later", "later"] }),
      card({ standing: { kind: "abandoned" } }),
      card({ standing: { kind: "caughtUp", version: "1" } }),
    ];
    const counts = libraryCounts(mixed);
    for (const list of LISTS) expect(counts.lists[list.id]).toBe(mixed.filter(list.match).length);
    expect(counts.labels).toEqual([
      { label: "Favourites", count: 2 },
      { label: "later", count: 2 },
    ]);
    expect(libraryCounts([])).toEqual({ lists: { ...Object.fromEntries(LISTS.map((l) => [l.id, 0])) }, labels: [] });
  });
});

describe("selection", () => {
  const rows = [card({ id: 10 }), card({ id: 20 }), card({ id: 30 })];
  it.each([
    ["Down with no selection picks the second row", null, 1, 20],
    ["Down at the last row stays", 30, 1, 30],
    ["Up at the first row stays", 10, -1, 10],
    ["Up moves back", 30, -1, 20],
    ["a selection not listed counts as the first row", 99, 1, 20],
  ] as [string, number | null, 1 | -1, number][])("%s", (_, from, step, expected) => {
    expect(stepSelection(rows, from, step)).toBe(expected);
  });

  it.each([
    ["End goes to the last row", 10, "End", 30],
    ["Home goes to the first row", 30, "Home", 10],
    ["Page Down moves a page", 10, "PageDown", 30],
    ["Page Up stops at the first row", 20, "PageUp", 10],
  ])("%s", (_, from, key, expected) => {
    expect(stepSelection(rows, from, keyStep(key, 2)!)).toBe(expected);
  });

  it("leaves other keys to the page", () => {
    expect(keyStep("ArrowLeft", 2)).toBeNull();
  });

  it("shows the selected game when listed, else the first row", () => {
    expect(shownGame(rows, 20)?.id).toBe(20);
    expect(shownGame(rows, 99)?.id).toBe(10);
    expect(shownGame([], 20)).toBeNull();
  });
});
