// Texts the inspector and its saves panel build from a card and a saves view.

import type { IconName } from "./lists";
import { primaryActionOf } from "./lists";
import type { BackupBeforeMove, BackupReason, DevStatus, Engine, GameCard, SaveSlot } from "./types";

export const engineNames: Record<Engine, string> = {
  renPy: "Ren'Py",
  rpgMaker: "RPG Maker",
  unity: "Unity",
  unreal: "Unreal",
  html: "HTML",
  godot: "Godot",
  wolfRpg: "Wolf RPG",
  java: "Java",
  qsp: "QSP",
  flash: "Flash",
  other: "Other",
};

export const devStatusNames: Record<DevStatus, string> = {
  ongoing: "In development",
  onHold: "On hold",
  completed: "Completed",
  abandoned: "Abandoned",
};

export const backupReasonNames: Record<BackupReason, string> = {
  afterPlaying: "after playing",
  manual: "backed up by you",
  beforeRestore: "before a restore",
  beforeUpdate: "before an update",
};

/** How many saves the panel shows before "and n more". */
export const SAVES_SHOWN = 4;

/** The version the game's folder holds, as far as the library knows. */
export function onDiskVersion(card: GameCard): string | null {
  const s = card.standing;
  switch (s.kind) {
    case "updateAvailable":
      return s.installed;
    case "newToPlay":
    case "caughtUp":
      return s.version;
    case "notInstalled":
      return null;
    case "completed":
    case "abandoned":
      return card.latestVersion;
  }
}

/** One sentence on where the user stands with the game. */
export function stateLine(card: GameCard): string {
  if (card.running) return "Running since you started it from Veskaro. Playtime is counted until it closes.";
  const s = card.standing;
  switch (s.kind) {
    case "newToPlay":
      return `${s.version} is on disk and you haven't played it yet.`;
    case "updateAvailable":
      return `${s.latest} is out. You have ${s.installed}.`;
    case "caughtUp":
      return `You've played everything up to ${s.version}.`;
    case "notInstalled":
      return `${card.latestVersion} is out. Nothing on disk yet.`;
    case "completed":
      return "Finished, and the developer has finished it too.";
    case "abandoned":
      return `The developer stopped at ${card.latestVersion}.`;
  }
}

/**
 * A button's label, with the version in it apart: where the label doesn't fit, the version gives
 * way before the words, keeping what tells it from `other` (the version the game has, beside
 * the one it may get).
 */
export interface VersionLabel {
  before: string;
  version: string;
  other: string | null;
  after: string;
}

const fixedLabel = (text: string): VersionLabel => ({ before: text, version: "", other: null, after: "" });
export const versionLabel = (before: string, version: string, other: string | null = null, after = ""): VersionLabel => ({ before, version, other, after });

export const labelText = (l: VersionLabel) => l.before + l.version + l.after;

/** The inspector's wording of the primary action, longer than the row button's. */
export function primaryLabel(card: GameCard): VersionLabel {
  const kind = primaryActionOf(card).kind;
  if (kind === "running") return fixedLabel("Playing…");
  if (kind === "locate") return fixedLabel("Locate game folder…");
  const s = card.standing;
  if (s.kind === "updateAvailable") return versionLabel("Get update ", s.latest, s.installed);
  if (s.kind === "notInstalled") return versionLabel("Download ", card.latestVersion);
  if (s.kind === "newToPlay") return versionLabel("Play ", s.version);
  return fixedLabel("Play");
}

export type SecondaryKind = "locateUpdate" | "markPlayed" | "markInstalled" | "markNotInstalled";

export interface Secondary {
  kind: SecondaryKind;
  label: VersionLabel;
  icon: IconName | null;
  title?: string;
}

/** The full-width button under the primary one. */
export function secondaryAction(card: GameCard): Secondary {
  const s = card.standing;
  if (s.kind === "updateAvailable" && card.folder) {
    return {
      kind: "locateUpdate",
      label: versionLabel("Unpacked ", s.latest, s.installed, "? Choose its folder"),
      icon: "folder",
      title: `Choose the folder you unpacked ${s.latest} into, or the old one if you unpacked over it. Your saves come across.`,
    };
  }
  if (s.kind === "newToPlay") return { kind: "markPlayed", label: versionLabel("Mark ", s.version, null, " as played"), icon: "check" };
  if (s.kind === "updateAvailable") return { kind: "markInstalled", label: versionLabel("I've installed ", s.latest, s.installed), icon: "check" };
  if (s.kind === "notInstalled") return { kind: "markInstalled", label: versionLabel("I've installed ", card.latestVersion), icon: "check" };
  return { kind: "markNotInstalled", label: fixedLabel("Mark as not installed"), icon: null };
}

/** A save's version as the panel prints it: with exactly one leading "v". */
export function saveVersion(save: SaveSlot): string | null {
  return save.version ? `v${save.version.replace(/^[vV]/, "")}` : null;
}

/** The accessible name of a rating star. */
export function starName(n: number, rating: number): string {
  return n === rating ? `Clear the ${n}-star rating` : `Rate ${n} of 5`;
}

export function ratingGroupName(rating: number): string {
  return rating > 0 ? `Rated ${rating} of 5` : "Not rated";
}

/** Clicking the star of the current rating clears it. */
export const ratingAfter = (n: number, rating: number) => (n === rating ? 0 : n);

/** What a backup leaves out, in the words of the notices that name it. */
const BACKUP_LIMITS = "256 MiB a save, 2 GiB in all";

/** The saves a backup taken as the game left its folder left out by its size limits. */
export const savesLeftOut = (backup: BackupBeforeMove | null) => (backup?.outcome === "taken" ? backup.skipped : 0);

/** The sentence on the saves outside the old folder that the backup left out, or null for none. */
export function savesLeftElsewhereLine(backup: BackupBeforeMove | null): string | null {
  const count = backup?.outcome === "taken" ? backup.skippedElsewhere : 0;
  if (count === 1) return `1 save outside the game's folder isn't backed up: it doesn't fit in a backup (${BACKUP_LIMITS}). It stays where it is.`;
  if (count > 1) return `${count} saves outside the game's folder aren't backed up: they don't fit in a backup (${BACKUP_LIMITS}). They stay where they are.`;
  return null;
}

/** Whether moving an old folder to the Trash could lose saves: no backup holds some or all it has. */
export function oldSavesAtRisk(backup: BackupBeforeMove | null): boolean {
  return backup === null || backup.outcome === "failed" || savesLeftOut(backup) > 0 || notBackedUp(backup) > 0;
}

const notBackedUp = (backup: BackupBeforeMove | null) => backup?.notBackedUp ?? 0;

/** The sentence on the files in the old folder's save folders that no backup holds, or null for none. */
function notBackedUpLine(backup: BackupBeforeMove | null, after: string): string | null {
  const count = notBackedUp(backup);
  if (count === 1) return `1 file in its save folders isn't backed up${after}`;
  if (count > 1) return `${count} files in its save folders aren't backed up${after}`;
  return null;
}

/** The old-folder notice's sentence on the saves the folder holds. */
export function oldFolderSavesLine(backup: BackupBeforeMove | null): string {
  if (backup === null) return "Its saves aren't backed up.";
  switch (backup.outcome) {
    case "taken":
      if (backup.skipped === 1) return `1 save in it isn't backed up: it doesn't fit in a backup (${BACKUP_LIMITS}).`;
      if (backup.skipped > 1) return `${backup.skipped} saves in it aren't backed up: they don't fit in a backup (${BACKUP_LIMITS}).`;
      return notBackedUpLine(backup, ".") ?? (savesLeftElsewhereLine(backup) ? "Its saves are backed up." : "Your saves are backed up.");
    case "noSaves":
      return notBackedUpLine(backup, ".") ?? "Veskaro found no saves in it to back up.";
    case "failed":
      return backup.reason ? `Veskaro couldn't back up its saves (${backup.reason}).` : "Veskaro couldn't back up its saves.";
  }
}

/** What the question before an old folder goes to the Trash says of the saves no backup holds. */
export function binFolderRisk(title: string, backup: BackupBeforeMove | null): string {
  const lost = "would go to the Trash too, and be lost once it is emptied.";
  const skipped = savesLeftOut(backup);
  if (skipped === 1) return `1 of ${title}'s saves in it isn't backed up: it ${lost}`;
  if (skipped > 1) return `${skipped} of ${title}'s saves in it aren't backed up: they ${lost}`;
  if (backup?.outcome !== "failed") {
    const line = notBackedUpLine(backup, notBackedUp(backup) === 1 ? `: it ${lost}` : `: they ${lost}`);
    if (line) return line;
  }
  return `Its saves aren't backed up: ${title}'s saves in it ${lost}`;
}
