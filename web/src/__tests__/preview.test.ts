import { describe, expect, it } from "vitest";
import { isShowcase } from "../preview";
import { fillPreviewCard } from "../previewCard";
import { sampleLibrary, sampleSaves, sampleScan } from "../sample";
import { coverScene, ridgePath, sceneDataUrl, seededRandom } from "../scene";
import type { GameCard } from "../types";

const NOW = Date.UTC(2024, 5, 15, 12, 0, 0);
const filled = () => sampleLibrary(NOW).map((c) => fillPreviewCard(c, NOW));
const byTitle = (title: string) => filled().find((c) => c.title === title)!;

describe("sample library", () => {
  it("holds the twelve games, dated back from today in UTC", () => {
    const games = sampleLibrary(NOW);
    expect(games).toHaveLength(12);
    expect(games[0]).toMatchObject({ id: 900101, title: "Lanterns Over Vell", threadUpdated: "2024-06-14", cover: null });
    expect(games[4]).toMatchObject({ title: "Second Bloom", threadUpdated: "2024-06-15" });
    expect(games[9]).toMatchObject({ title: "Small Hours", threadUpdated: "2022-07-16" });
  });

  it.each([
    ["Tidewater Hall", null, "Update"],
    ["Ninefold", null, "Locate"],
    ["Glasswing", null, "Download"],
    ["A Quiet Bargain", null, "Download"],
    ["Lanterns Over Vell", "/home/you/Games/Lanterns Over Vell", "Play"],
  ])("%s has folder %s", (title, folder, _action) => {
    expect(byTitle(title).folder).toBe(folder);
  });

  it("strips punctuation but keeps spaces in folder names", () => {
    const marrow = byTitle("Marrow & Co.");
    expect(marrow.folder).toBe("/home/you/Games/Marrow  Co");
    expect(marrow.launch).toBe("/home/you/Games/Marrow  Co/MarrowCo.exe");
    expect(marrow.localEngine).toBe("html");
  });

  it("fills playtime, last play, rating and labels from the id", () => {
    const lanterns = byTitle("Lanterns Over Vell"); // 900101
    expect(lanterns.playtimeSecs).toBe(1200 + (900101 % 37) * 900);
    expect(lanterns.lastPlayed).toBe(NOW / 1000 - (900101 % 20) * 86400 - 3600);
    expect(lanterns.rating).toBe([5, 0, 4, 3, 0, 5, 4][900101 % 7]);
    expect(lanterns.labels).toEqual(["Favourites"]);
  });

  it("keeps a card's own rating and labels", () => {
    const own = fillPreviewCard(
      { id: 5, title: "Own", engine: "qsp", rating: 2, labels: ["Mine"], standing: { kind: "newToPlay", version: "1" } } as GameCard,
      NOW,
    );
    expect(own).toMatchObject({ rating: 2, labels: ["Mine"], localEngine: "unknown", notes: "", running: false });
  });
});

describe("sample saves and scan", () => {
  it("gives saves only to sample games with a folder", () => {
    expect(sampleSaves(byTitle("Ninefold"), NOW)).toBeNull();
    expect(sampleSaves({ ...byTitle("Lanterns Over Vell"), id: 5 }, NOW)).toBeNull();
    const view = sampleSaves(byTitle("Lanterns Over Vell"), NOW)!;
    expect(view.locations.map((l) => l.label)).toEqual(["Ren'Py, in the game's folder", "Ren'Py, in AppData"]);
    expect(view.saves).toHaveLength(7);
    expect(view.saves[4]).toMatchObject({ slot: "Page 1, slot 2", name: "The north road", version: "0.7" });
    expect(view.saves[4].savedAt).toBe(NOW / 1000 - 60 * (14 + 37 * 4) - 86400);
    expect(view.backups.map((b) => b.reason)).toEqual(["afterPlaying", "afterPlaying", "beforeUpdate"]);
  });

  it("takes the installed version for a game with an update", () => {
    const view = sampleSaves(byTitle("Paper Crowns"), NOW)!;
    expect(view.locations[0].label).toBe("Unity, in AppData");
    expect(view.saves[0]).toMatchObject({ name: null, version: null, thumb: null });
    expect(view.backups[0].version).toBe("0.3.1");
  });

  it("finds eight folders, one without a hit", () => {
    const scan = sampleScan();
    expect(scan.found).toHaveLength(8);
    expect(scan.found.filter((f) => f.hit === null).map((f) => f.name)).toEqual(["untitled-build"]);
    expect(scan.found[1].owner).toEqual({ id: 900111, title: "Glasswing", folder: null });
  });
});

describe("generated cover", () => {
  it("follows mulberry32", () => {
    const draw = seededRandom(1);
    // Reference values of the published generator for seed 1.
    expect([draw(), draw(), draw()].map((x) => x.toFixed(10))).toEqual(["0.6270739406", "0.0027357212", "0.5274470400"]);
  });

  it("is the same picture for the same thread every time, and another for another", () => {
    expect(coverScene(900101)).toEqual(coverScene(900101));
    expect(sceneDataUrl(900101)).toBe(sceneDataUrl(900101));
    expect(sceneDataUrl(900101)).not.toBe(sceneDataUrl(900102));
    expect(sceneDataUrl(7).startsWith("data:image/svg+xml;charset=utf-8,%3Csvg")).toBe(true);
  });

  it("draws ridges of nine points from the bottom edge", () => {
    const d = ridgePath(() => 0.5, 100, 20);
    expect(d).toBe(
      "M0 180 L0 90" +
        [40, 80, 120, 160, 200, 240, 280, 320].map((x) => ` Q${x - 20} 82 ${x} 90`).join("") +
        " L320 180 Z",
    );
  });
});

describe("isShowcase", () => {
  it.each([
    ["?showcase", true],
    ["?showcase=1", true],
    ["?x=1&showcase", true],
    ["", false],
    ["?show", false],
  ])("%j", (search, expected) => expect(isShowcase(search)).toBe(expected));
});
