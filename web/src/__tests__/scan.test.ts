import { describe, expect, it } from "vitest";
import {
  addButtonText,
  chooseHit,
  dottedVersion,
  initialScanRows,
  scanRowNote,
  scanSummary,
  toggleRow,
} from "../scan";
import { sampleScan } from "../sample";
import type { FoundFolder, ScanResult, SearchHit } from "../types";

function hit(threadId: number, version = "v1.0", inLibrary = false): SearchHit {
  return {
    entry: { threadId, title: `Game ${threadId}`, creator: "Dev", version, cover: "", ts: 0, prefixes: [] },
    engine: "renPy",
    devStatus: "ongoing",
    inLibrary,
  };
}

function found(name: string, version: string | null, h: SearchHit | null, over: Partial<FoundFolder> = {}): FoundFolder {
  return { folder: `/g/${name}`, name, engine: "renPy", version, guess: name, hit: h, sure: true, owner: null, ...over };
}

const ticks = (rows: { on: boolean }[]) => rows.map((r) => r.on);

describe("dottedVersion", () => {
  it.each([
    ["v1.0", "1.0"],
    ["1.0", "1.0"],
    ["Ep3", null],
    ["0.4.2b", "0.4.2"],
    ["Ch. 4 (1.2)", "1.2"],
    [null, null],
  ])("%s → %s", (text, v) => {
    expect(dottedVersion(text)).toBe(v);
  });
});

describe("initialScanRows", () => {
  it("ticks the folder holding the forum's version among twins and marks both", () => {
    const rows = initialScanRows([found("G-0.9", "0.9", hit(5, "v1.0")), found("G-1.0", "1.0", hit(5, "v1.0"))]);
    expect(ticks(rows)).toEqual([false, true]);
    expect(rows.map((r) => r.twin)).toEqual([true, true]);
    expect(scanRowNote(rows[0])?.text).toBe("Another folder of the same game");
  });

  it("keeps the group's last row when the hit version has no dotted part", () => {
    const rows = initialScanRows([
      found("a", "1.0", hit(5, "Ep. 3")),
      found("b", "2.0", hit(5, "Ep. 3")),
      found("c", null, hit(5, "Ep. 3")),
    ]);
    expect(ticks(rows)).toEqual([false, false, true]);
  });

  it("leaves a game whose library entry has a folder unticked", () => {
    const rows = initialScanRows([
      found("owned", "1.0", hit(5), { owner: { id: 5, title: "Game 5", folder: "/old" } }),
      found("nohit", null, null, { sure: false }),
    ]);
    expect(ticks(rows)).toEqual([false, false]);
    expect(scanRowNote(rows[0])?.text).toBe("In your library, set to another folder. Tick to use this one.");
    expect(scanRowNote(rows[1])).toBeNull();
  });

  it("reads the sample scan as the review shows it", () => {
    const rows = initialScanRows(sampleScan().found);
    expect(ticks(rows)).toEqual([true, true, true, false, true, true, false, true]);
    expect(addButtonText(rows, false)).toBe("Add 5 games · set 1 folder");
    expect(rows.map((r) => scanRowNote(r)?.text ?? null)).toEqual([
      null,
      "In your library: this becomes its folder",
      null,
      "Another folder of the same game",
      null,
      null,
      null,
      "Best guess: check it’s the right game",
    ]);
  });
});

describe("changing the rows", () => {
  const start = () => initialScanRows([found("a", "0.9", hit(5)), found("b", "1.0", hit(5)), found("c", null, null)]);

  it("ticking one twin unticks the other", () => {
    const rows = toggleRow(start(), 0);
    expect(ticks(rows)).toEqual([true, false, false]);
  });

  it("a row without a hit cannot be ticked", () => {
    const rows = start();
    expect(toggleRow(rows, 2)).toBe(rows);
  });

  it("choosing a hit ticks the row, unticks others of that thread and re-marks twins", () => {
    const rows = chooseHit(start(), 2, hit(5));
    expect(ticks(rows)).toEqual([false, false, true]);
    expect(rows[2]).toMatchObject({ chosen: true, sure: true, owner: null, twin: true });
    const moved = chooseHit(start(), 0, hit(9));
    expect(moved.map((r) => r.twin)).toEqual([false, false, false]);
    expect(ticks(moved)).toEqual([true, true, false]);
  });
});

describe("addButtonText", () => {
  const rows = (...specs: [boolean, boolean][]) =>
    initialScanRows(specs.map(([owned], i) => found(`f${i}`, null, hit(i + 1, "v1", owned)))).map((r, i) => ({
      ...r,
      on: specs[i][1],
    }));
  it.each([
    [rows([false, true], [false, true]), false, "Add 2 games"],
    [rows([true, true]), false, "Set 1 folder"],
    [rows([false, true], [true, true], [true, true]), false, "Add 1 game · set 2 folders"],
    [rows([false, false]), false, "Add 0 games"],
    [rows([false, true]), true, "Adding…"],
  ])("%#", (r, adding, text) => {
    expect(addButtonText(r, adding)).toBe(text);
  });
});

describe("scanSummary", () => {
  const scan = (known: number, skipped: string[], dir = "/g"): ScanResult => ({
    dir,
    found: [],
    known,
    skipped,
    error: null,
    stopped: false,
  });
  it.each([
    [scan(0, []), 0, "No new games in /g."],
    [scan(1, ["x"]), 1, "1 game in /g. 1 more is in your library already. 1 folder doesn’t look like a game."],
    [scan(3, ["x", "y"]), 8, "8 games in /g. 3 more are in your library already. 2 folders don’t look like games."],
    // The folder is written as the inspector writes folders: "~" for the home folder, long paths cut.
    [scan(0, [], "/srv/someone/Games"), 0, "No new games in ~/Games."],
    [scan(0, [], "/srv/someone/Games/Adult/Visual Novels"), 2, "2 games in ~/…/Visual Novels."],
    [scan(0, [], "/srv/other/Games"), 1, "1 game in /srv/other/Games."],
    [scan(0, [], "D:\\Games"), 1, "1 game in D:\\Games."],
  ])("%#", (s, n, text) => {
    expect(scanSummary(s, n, "/srv/someone")).toBe(text);
  });
});
