import { describe, expect, it } from "vitest";
import { checkDoneText, checkedLabel, locateText, type CheckView, type LibraryView } from "../notices";
import type { LocateResult } from "../types";

const NOW = Date.UTC(2024, 5, 15, 12, 0, 0);
const secsAgo = (s: number) => NOW / 1000 - s;
const idle: CheckView = { running: false, done: 0, total: 0, lastChecked: null };
const engine: LibraryView = { state: "ready", source: "engine" };

describe("checkedLabel", () => {
  it.each([
    ["library loading", { state: "loading" }, idle, false, ""],
    ["made-up games in the showcase", { state: "ready", source: "invented" }, idle, true, "Checked 12 min ago"],
    ["made-up games", { state: "ready", source: "invented" }, idle, false, "Preview data"],
    ["a sample file, even in the showcase", { state: "ready", source: "sample" }, idle, true, "Preview data"],
    ["a check before progress", engine, { ...idle, running: true }, false, "Checking F95zone…"],
    ["a check with progress", engine, { ...idle, running: true, done: 3, total: 40 }, false, "Checking… 3/40"],
    ["never checked", engine, idle, false, "Not checked yet"],
    ["seconds ago", engine, { ...idle, lastChecked: secsAgo(59) }, false, "Checked just now"],
    ["minutes ago", engine, { ...idle, lastChecked: secsAgo(59 * 60 + 59) }, false, "Checked 59 min ago"],
    ["hours ago", engine, { ...idle, lastChecked: secsAgo(23 * 3600 + 3599) }, false, "Checked 23 h ago"],
    ["days ago", engine, { ...idle, lastChecked: secsAgo(49 * 3600) }, false, "Checked 2 d ago"],
  ] as [string, LibraryView, CheckView, boolean, string][])("%s", (_, lib, check, showcase, expected) => {
    expect(checkedLabel(lib, check, showcase, NOW)).toBe(expected);
  });
});

describe("checkDoneText", () => {
  it.each([
    ["an error wins", { updates: ["A 1.0"], error: "F95zone is down", checkedAt: 1 }, false, "Couldn't check for updates: F95zone is down"],
    ["one update", { updates: ["A 1.0"], error: null, checkedAt: 1 }, false, "New version: ⁨A 1.0⁩"],
    ["two updates keep the ellipsis", { updates: ["A 1.0", "B 2"], error: null, checkedAt: 1 }, false, "2 new versions: ⁨A 1.0⁩, ⁨B 2⁩…"],
    ["more than three name three", { updates: ["A", "B", "C", "D", "E"], error: null, checkedAt: 1 }, false, "5 new versions: ⁨A⁩, ⁨B⁩, ⁨C⁩…"],
    ["nothing new after the user asked", { updates: [], error: null, checkedAt: 1 }, true, "Checked F95zone: no new versions."],
    ["nothing new on schedule", { updates: [], error: null, checkedAt: 1 }, false, null],
  ] as const)("%s", (_, done, user, expected) => {
    expect(checkDoneText({ ...done, updates: [...done.updates] }, user)).toBe(expected);
  });
});

describe("locateText", () => {
  const base: LocateResult = {
    card: {} as LocateResult["card"],
    installed: "0.5",
    launchName: "Game.exe",
    engine: "rpgMakerMz",
    oldFolder: null,
    carried: null,
    backup: null,
  };
  it.each([
    ["found", base, "Found Game.exe (RPG Maker MZ). On disk: 0.5."],
    ["saves carried from a version", { ...base, carried: { files: 3, fromVersion: "0.4" } }, "Lanterns 0.5 is ready to play. Your saves came across from 0.4 (3 files)."],
    ["one save without a version", { ...base, carried: { files: 1, fromVersion: null } }, "Lanterns 0.5 is ready to play. Your saves came across (1 file)."],
    [
      "a save left out outside the game's folder",
      { ...base, carried: { files: 3, fromVersion: "0.4" }, backup: { outcome: "taken", reason: null, skipped: 0, skippedElsewhere: 1 } },
      "Lanterns 0.5 is ready to play. Your saves came across from 0.4 (3 files). 1 save outside the game's folder isn't backed up: it doesn't fit in a backup (256 MiB a save, 2 GiB in all). It stays where it is.",
    ],
    [
      "saves left out in and outside the old folder, none carried",
      { ...base, backup: { outcome: "taken", reason: null, skipped: 1, skippedElsewhere: 2 } },
      "Found Game.exe (RPG Maker MZ). On disk: 0.5. 2 saves outside the game's folder aren't backed up: they don't fit in a backup (256 MiB a save, 2 GiB in all). They stay where they are.",
    ],
    [
      "a backup that left a save out",
      { ...base, carried: { files: 3, fromVersion: "0.4" }, backup: { outcome: "taken", reason: null, skipped: 1, skippedElsewhere: 0 } },
      "Lanterns 0.5 is ready to play. Your saves came across from 0.4 (3 files); 1 save over a backup's size limits is still in the old folder.",
    ],
    [
      "a backup that left saves out",
      { ...base, carried: { files: 1, fromVersion: null }, backup: { outcome: "taken", reason: null, skipped: 2, skippedElsewhere: 0 } },
      "Lanterns 0.5 is ready to play. Your saves came across (1 file); 2 saves over a backup's size limits are still in the old folder.",
    ],
    [
      "saves with no save folder in the new version",
      { ...base, savesLeftIn: ["/games/Lanterns 0.4/www/save"] },
      "Found Game.exe (RPG Maker MZ). On disk: 0.5. This version has no save folder for your saves: they stay in \u2068/games/Lanterns 0.4/www/save\u2069 and in your backups.",
    ],
    ["saves left with the old folder gone", { ...base, savesLeftIn: [] }, "Found Game.exe (RPG Maker MZ). On disk: 0.5. This version has no save folder for your saves: they stay in your backups."],
    [
      "a whole backup",
      { ...base, carried: { files: 2, fromVersion: "0.4" }, backup: { outcome: "taken", reason: null, skipped: 0, skippedElsewhere: 0 } },
      "Lanterns 0.5 is ready to play. Your saves came across from 0.4 (2 files).",
    ],
  ] as [string, LocateResult, string][])("%s", (_, result, expected) => {
    expect(locateText("Lanterns", result)).toBe(expected);
  });
});
