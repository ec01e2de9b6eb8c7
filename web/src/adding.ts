// What the add dialog makes of the text typed into it, and the notices the page raises
// when games come in.

import { plural } from "./format";
import type { AddResult, AddScannedResult } from "./types";

const THREAD_NUMBER = /^\s*#?\d+\s*$/;
const THREAD_LINK = /threads\/(?:[^/?#]*\.)?(\d+)/i;

/** A thread link (anything naming "threads/") or a bare thread number, optionally after "#". */
export function isThreadInput(text: string): boolean {
  return /threads\//i.test(text) || THREAD_NUMBER.test(text);
}

/** The pieces of the text that link to a thread, in order, one per thread id. */
export function threadLinksIn(text: string): string[] {
  const seen = new Set<string>();
  const links: string[] = [];
  for (const piece of text.split(/[\s,;]+/)) {
    const id = THREAD_LINK.exec(piece)?.[1];
    if (id === undefined || seen.has(id)) continue;
    seen.add(id);
    links.push(piece);
  }
  return links;
}

/** The notice after one game was added, or found already in the library. */
export function addedOneText(r: Pick<AddResult, "added"> & { card: { title: string } }): string {
  return r.added ? `Added ${r.card.title}.` : `${r.card.title} is already in your library.`;
}

export interface AddManyCounts {
  added: number;
  already: number;
  failed: string[];
}

/** The one notice after several links were added. */
export function addedManyText(c: AddManyCounts): string {
  const parts: string[] = [];
  if (c.added > 0) parts.push(`Added ${plural(c.added, "game", "games")}.`);
  if (c.already > 0) parts.push(`${plural(c.already, "was", "were")} already in your library.`);
  if (c.failed.length > 0) parts.push(`${c.failed.length} couldn't be added: ${c.failed[0]}`);
  return parts.length > 0 ? parts.join(" ") : "Nothing was added.";
}

/** The notice after the folder dialog's picks were added. */
export function addedScannedText(r: AddScannedResult): string {
  const parts: string[] = [];
  if (r.added > 0) parts.push(`Added ${plural(r.added, "game", "games")} with their folders set`);
  if (r.placed > 0) {
    const set = `${parts.length > 0 ? "set" : "Set"} ${plural(r.placed, "folder", "folders")} for games you had`;
    parts.push(set);
  }
  let text = parts.length > 0 ? `${parts.join(", and ")}.` : "Nothing was added.";
  if (r.failed.length === 1) text += ` ${r.failed[0]}`;
  else if (r.failed.length > 1) text += ` ${r.failed.length} had problems: ${r.failed[0]}`;
  return text;
}
