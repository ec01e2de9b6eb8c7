// Texts the shell builds from back-end answers and events.

import { localEngineNames, plural } from "./format";
import { savesLeftElsewhereLine, savesLeftOut } from "./inspect";
import type { LibrarySource } from "./lists";
import type { CheckDone, LocateResult } from "./types";

export interface CheckView {
  running: boolean;
  done: number;
  total: number;
  lastChecked: number | null;
}

export type LibraryView =
  | { state: "loading" }
  | { state: "failed"; message: string }
  | { state: "ready"; source: LibrarySource };

/** The title bar's account of the update check. */
export function checkedLabel(
  library: LibraryView,
  check: CheckView,
  showcase: boolean,
  nowMs: number = Date.now(),
): string {
  if (library.state !== "ready") return "";
  if (library.source === "invented" && showcase) return "Checked 12 min ago";
  if (library.source !== "engine") return "Preview data";
  if (check.running) return check.total > 0 ? `Checking… ${check.done}/${check.total}` : "Checking F95zone…";
  if (!check.lastChecked) return "Not checked yet";
  const m = Math.floor((nowMs / 1000 - check.lastChecked) / 60);
  if (m < 1) return "Checked just now";
  if (m < 60) return `Checked ${m} min ago`;
  const h = Math.floor(m / 60);
  if (h < 24) return `Checked ${h} h ago`;
  return `Checked ${Math.floor(h / 24)} d ago`;
}

/**
 * A text set apart from its neighbours for bidirectional layout, so that a right-to-left title
 * does not take the versions and commas around it into its own run.
 */
export function isolate(text: string): string {
  return `\u2068${text}\u2069`;
}

/** The notice that ends an update check, or null when it ends silently. */
export function checkDoneText(done: CheckDone, userStarted: boolean): string | null {
  if (done.error) return `Couldn't check for updates: ${done.error}`;
  const updates = done.updates ?? [];
  if (updates.length === 1) return `New version: ${isolate(updates[0])}`;
  if (updates.length > 1) return `${updates.length} new versions: ${updates.slice(0, 3).map(isolate).join(", ")}…`;
  return userStarted ? "Checked F95zone: no new versions." : null;
}

/** The notice after a game's folder was located. */
export function locateText(title: string, result: LocateResult): string {
  const lines = [locatedText(title, result), savesLeftInLine(result.savesLeftIn), savesLeftElsewhereLine(result.backup)];
  return lines.filter((line) => line !== null).join(" ");
}

/** Where the saves are that the new folder has no save folder for, or null when none were left. */
function savesLeftInLine(folders: string[] | null | undefined): string | null {
  if (!folders) return null;
  const where = folders.length > 0 ? `${folders.map(isolate).join(", ")} and in your backups` : "your backups";
  return `This version has no save folder for your saves: they stay in ${where}.`;
}

function locatedText(title: string, result: LocateResult): string {
  const carried = result.carried;
  if (carried) {
    const from = carried.fromVersion ? ` from ${carried.fromVersion}` : "";
    const files = plural(carried.files, "file", "files");
    const skipped = savesLeftOut(result.backup);
    if (skipped > 0) {
      const left = skipped === 1 ? "1 save over a backup's size limits is" : `${skipped} saves over a backup's size limits are`;
      return `${title} ${result.installed} is ready to play. Your saves came across${from} (${files}); ${left} still in the old folder.`;
    }
    return `${title} ${result.installed} is ready to play. Your saves came across${from} (${files}).`;
  }
  return `Found ${result.launchName} (${localEngineNames[result.engine] ?? result.engine}). On disk: ${result.installed}.`;
}
