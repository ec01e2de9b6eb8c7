// The folder dialog's review: which found folders are ticked, which are twins of one
// another, and what the foot of the dialog says about them.

import { plural, shortPath } from "./format";
import type { FoundFolder, ScanResult, SearchHit } from "./types";

export interface ScanRow extends FoundFolder {
  /** The folder's index in the scan's list. */
  key: number;
  on: boolean;
  /** The hit was picked by hand in the row's search. */
  chosen: boolean;
  /** Another row's hit names the same thread. */
  twin: boolean;
}

/** The first dotted number in a text ("v1.0" and "1.0" agree; "Ep3" has none). */
export function dottedVersion(text: string | null | undefined): string | null {
  if (!text) return null;
  return /\d+(?:\.\d+)+/.exec(text)?.[0] ?? null;
}

const threadOf = (row: ScanRow) => row.hit?.entry.threadId;

export function markTwins(rows: ScanRow[]): ScanRow[] {
  const counts = new Map<number, number>();
  for (const r of rows) {
    const id = threadOf(r);
    if (id !== undefined) counts.set(id, (counts.get(id) ?? 0) + 1);
  }
  return rows.map((r) => {
    const id = threadOf(r);
    const twin = id !== undefined && (counts.get(id) ?? 0) > 1;
    return r.twin === twin ? r : { ...r, twin };
  });
}

/**
 * The rows as the review starts: a found game is ticked unless its library entry already
 * has a folder, and of several folders of one thread only the one holding the version
 * the forum lists (else the last) stays ticked.
 */
export function initialScanRows(found: FoundFolder[]): ScanRow[] {
  const rows: ScanRow[] = found.map((f, key) => ({
    ...f,
    key,
    on: f.hit !== null && !f.owner?.folder,
    chosen: false,
    twin: false,
  }));
  const groups = new Map<number, ScanRow[]>();
  for (const r of rows) {
    const id = threadOf(r);
    if (id === undefined) continue;
    if (!groups.has(id)) groups.set(id, []);
    groups.get(id)!.push(r);
  }
  for (const group of groups.values()) {
    if (group.length < 2) continue;
    const wanted = dottedVersion(group[0].hit!.entry.version);
    const match = wanted === null ? undefined : group.find((r) => dottedVersion(r.version) === wanted);
    const keep = match ?? group[group.length - 1];
    for (const r of group) if (r !== keep) r.on = false;
  }
  return markTwins(rows);
}

function untickOthers(rows: ScanRow[], key: number, threadId: number): ScanRow[] {
  return rows.map((r) => (r.key !== key && r.on && threadOf(r) === threadId ? { ...r, on: false } : r));
}

/** Ticks or unticks a row; ticking leaves only it ticked among the rows of its thread. */
export function toggleRow(rows: ScanRow[], key: number): ScanRow[] {
  const row = rows.find((r) => r.key === key);
  if (!row?.hit) return rows;
  let next = rows.map((r) => (r.key === key ? { ...r, on: !r.on } : r));
  if (!row.on) next = untickOthers(next, key, row.hit.entry.threadId);
  return markTwins(next);
}

/** A hit picked by hand in a row's search replaces what the scan guessed. */
export function chooseHit(rows: ScanRow[], key: number, hit: SearchHit): ScanRow[] {
  const next = rows.map((r) => (r.key === key ? { ...r, hit, sure: true, chosen: true, on: true, owner: null } : r));
  return markTwins(untickOthers(next, key, hit.entry.threadId));
}

export const isTicked = (r: ScanRow) => r.on && r.hit !== null;

/** A ticked row whose game is in the library already only gets its folder set. */
const onlySetsFolder = (r: ScanRow) => r.owner !== null || Boolean(r.hit?.inLibrary);

export function addButtonText(rows: ScanRow[], adding: boolean): string {
  if (adding) return "Adding…";
  const ticked = rows.filter(isTicked);
  const f = ticked.filter(onlySetsFolder).length;
  const a = ticked.length - f;
  const games = plural(a, "game", "games");
  const folders = plural(f, "folder", "folders");
  if (a > 0 && f > 0) return `Add ${games} · set ${folders}`;
  if (f > 0) return `Set ${folders}`;
  return `Add ${games}`;
}

/** The line under a row's folder, or null. */
export function scanRowNote(r: ScanRow): { text: string; guess?: boolean } | null {
  if (!r.hit) return null;
  if (r.twin && !r.on) return { text: "Another folder of the same game" };
  if (r.owner?.folder) return { text: "In your library, set to another folder. Tick to use this one." };
  if (r.owner || r.hit.inLibrary) return { text: "In your library: this becomes its folder" };
  if (!r.sure && !r.chosen) return { text: "Best guess: check it’s the right game", guess: true };
  return null;
}

/** What the scan found, as the review's heading line says it, with the folder as the inspector writes folders. */
export function scanSummary(scan: ScanResult, n: number, home: string | null): string {
  const dir = shortPath(scan.dir, home);
  const parts = [n === 0 ? `No new games in ${dir}.` : `${plural(n, "game", "games")} in ${dir}.`];
  if (scan.known === 1) parts.push("1 more is in your library already.");
  else if (scan.known > 1) parts.push(`${scan.known} more are in your library already.`);
  if (scan.skipped.length === 1) parts.push("1 folder doesn’t look like a game.");
  else if (scan.skipped.length > 1) parts.push(`${scan.skipped.length} folders don’t look like games.`);
  return parts.join(" ");
}
