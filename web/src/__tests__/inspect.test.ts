import { describe, expect, it } from "vitest";
import {
  binFolderRisk,
  labelText,
  oldFolderSavesLine,
  oldSavesAtRisk,
  onDiskVersion,
  primaryLabel,
  ratingAfter,
  saveVersion,
  secondaryAction,
  stateLine,
} from "../inspect";
import type { BackupBeforeMove, SaveSlot, Standing } from "../types";
import { cardWith } from "./cards";

const card = cardWith;

const newToPlay: Standing = { kind: "newToPlay", version: "1.5" };
const update: Standing = { kind: "updateAvailable", installed: "1.0", latest: "2.0" };
const caughtUp: Standing = { kind: "caughtUp", version: "2.0" };
const notInstalled: Standing = { kind: "notInstalled" };
const completed: Standing = { kind: "completed" };
const abandoned: Standing = { kind: "abandoned" };

describe("stateLine", () => {
  it.each([
    [newToPlay, "1.5 is on disk and you haven't played it yet."],
    [update, "2.0 is out. You have 1.0."],
    [caughtUp, "You've played everything up to 2.0."],
    [notInstalled, "2.0 is out. Nothing on disk yet."],
    [completed, "Finished, and the developer has finished it too."],
    [abandoned, "The developer stopped at 2.0."],
  ])("%o", (standing, text) => {
    expect(stateLine(card(standing))).toBe(text);
  });

  it("speaks of the running session whatever the standing", () => {
    expect(stateLine(card(update, { running: true }))).toBe(
      "Running since you started it from Veskaro. Playtime is counted until it closes.",
    );
  });
});

describe("primaryLabel", () => {
  it.each([
    ["running", card(newToPlay, { running: true }), "Playing…"],
    ["no folder to play from", card(caughtUp, { folder: null }), "Locate game folder…"],
    ["update", card(update), "Get update 2.0"],
    ["update without a folder still fetches", card(update, { folder: null }), "Get update 2.0"],
    ["not installed", card(notInstalled, { folder: null }), "Download 2.0"],
    ["new to play", card(newToPlay), "Play 1.5"],
    ["caught up", card(caughtUp), "Play"],
    ["completed", card(completed), "Play"],
  ])("%s", (_, c, label) => {
    expect(labelText(primaryLabel(c))).toBe(label);
  });
});

describe("secondaryAction", () => {
  it.each([
    [card(update), "locateUpdate", "Unpacked 2.0? Choose its folder", "folder"],
    [card(update, { folder: null }), "markInstalled", "I've installed 2.0", "check"],
    [card(newToPlay), "markPlayed", "Mark 1.5 as played", "check"],
    [card(notInstalled, { folder: null }), "markInstalled", "I've installed 2.0", "check"],
    [card(caughtUp), "markNotInstalled", "Mark as not installed", null],
    [card(completed), "markNotInstalled", "Mark as not installed", null],
    [card(abandoned), "markNotInstalled", "Mark as not installed", null],
  ])("%#", (c, kind, label, icon) => {
    const s = secondaryAction(c);
    expect({ ...s, label: labelText(s.label) }).toMatchObject({ kind, label, icon });
  });
});

describe("the version in a button's label", () => {
  it.each([
    ["an update's, told from the one on disk", primaryLabel(card(update)), { version: "2.0", other: "1.0" }],
    ["an update's in the folder button", secondaryAction(card(update)).label, { version: "2.0", other: "1.0", after: "? Choose its folder" }],
    ["one to download, alone", primaryLabel(card(notInstalled, { folder: null })), { version: "2.0", other: null }],
    ["one to mark as played, alone", secondaryAction(card(newToPlay)).label, { before: "Mark ", version: "1.5", other: null }],
    ["none in a fixed label", primaryLabel(card(caughtUp, { folder: null })), { before: "Locate game folder…", version: "" }],
  ])("%s", (_, label, parts) => expect(label).toMatchObject(parts));
});

describe("onDiskVersion", () => {
  it.each([
    [update, "1.0"],
    [newToPlay, "1.5"],
    [caughtUp, "2.0"],
    [notInstalled, null],
    [completed, "2.0"],
    [abandoned, "2.0"],
  ])("%o", (standing, version) => {
    expect(onDiskVersion(card(standing))).toBe(version);
  });
});

describe("saves and rating", () => {
  const save = (version: string | null) => ({ version }) as SaveSlot;
  it.each([
    [null, null],
    ["0.7", "v0.7"],
    ["v0.7", "v0.7"],
    ["V0.7", "v0.7"],
    ["vv1", "vv1"],
  ])("prints %s as %s", (version, shown) => {
    expect(saveVersion(save(version))).toBe(shown);
  });

  it("clears the rating with its own star and sets any other", () => {
    expect(ratingAfter(3, 3)).toBe(0);
    expect(ratingAfter(3, 2)).toBe(3);
  });
});

describe("the old folder's saves", () => {
  const limits = "(256 MiB a save, 2 GiB in all)";
  it.each([
    [{ outcome: "taken", reason: null, skipped: 0, skippedElsewhere: 0 }, "Your saves are backed up.", false],
    [{ outcome: "taken", reason: null, skipped: 1, skippedElsewhere: 0 }, `1 save in it isn't backed up: it doesn't fit in a backup ${limits}.`, true],
    [{ outcome: "taken", reason: null, skipped: 3, skippedElsewhere: 0 }, `3 saves in it aren't backed up: they don't fit in a backup ${limits}.`, true],
    [{ outcome: "taken", reason: null, skipped: 0, skippedElsewhere: 1 }, "Its saves are backed up.", false],
    [{ outcome: "taken", reason: null, skipped: 1, skippedElsewhere: 1 }, `1 save in it isn't backed up: it doesn't fit in a backup ${limits}.`, true],
    [{ outcome: "noSaves", reason: null, skipped: 0, skippedElsewhere: 0 }, "Veskaro found no saves in it to back up.", false],
    [{ outcome: "noSaves", reason: null, skipped: 0, skippedElsewhere: 0, notBackedUp: 1 }, "1 file in its save folders isn't backed up.", true],
    [{ outcome: "taken", reason: null, skipped: 0, skippedElsewhere: 0, notBackedUp: 2 }, "2 files in its save folders aren't backed up.", true],
    [
      { outcome: "failed", reason: "couldn't create the backup folder: Read-only file system", skipped: 0, skippedElsewhere: 0 },
      "Veskaro couldn't back up its saves (couldn't create the backup folder: Read-only file system).",
      true,
    ],
    [{ outcome: "failed", reason: null, skipped: 0, skippedElsewhere: 0 }, "Veskaro couldn't back up its saves.", true],
    [null, "Its saves aren't backed up.", true],
  ] as [BackupBeforeMove | null, string, boolean][])("%o", (backup, line, atRisk) => {
    expect(oldFolderSavesLine(backup)).toBe(line);
    expect(oldSavesAtRisk(backup)).toBe(atRisk);
  });

  it.each([
    [{ outcome: "taken", reason: null, skipped: 1, skippedElsewhere: 0 }, "1 of Amber's saves in it isn't backed up: it would go to the Trash too, and be lost once it is emptied."],
    [{ outcome: "taken", reason: null, skipped: 2, skippedElsewhere: 0 }, "2 of Amber's saves in it aren't backed up: they would go to the Trash too, and be lost once it is emptied."],
    [{ outcome: "taken", reason: null, skipped: 1, skippedElsewhere: 3 }, "1 of Amber's saves in it isn't backed up: it would go to the Trash too, and be lost once it is emptied."],
    [{ outcome: "noSaves", reason: null, skipped: 0, skippedElsewhere: 0, notBackedUp: 1 }, "1 file in its save folders isn't backed up: it would go to the Trash too, and be lost once it is emptied."],
    [{ outcome: "taken", reason: null, skipped: 0, skippedElsewhere: 0, notBackedUp: 2 }, "2 files in its save folders aren't backed up: they would go to the Trash too, and be lost once it is emptied."],
    [{ outcome: "failed", reason: "disk full", skipped: 0, skippedElsewhere: 0 }, "Its saves aren't backed up: Amber's saves in it would go to the Trash too, and be lost once it is emptied."],
    [null, "Its saves aren't backed up: Amber's saves in it would go to the Trash too, and be lost once it is emptied."],
  ] as [BackupBeforeMove | null, string][])("asks before the Trash after %o", (backup, question) => {
    expect(binFolderRisk("Amber", backup)).toBe(question);
  });
});
