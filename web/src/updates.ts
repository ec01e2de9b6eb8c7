// Texts of the settings screen's update card.

import { formatAgo } from "./format";
import type { UpdateStatus } from "./types";

export type NoteBlock = { kind: "list"; items: string[] } | { kind: "para"; text: string };

const BULLET = /^\s*[-*] /;

/** Release notes as blocks: a block whose every line is a bullet becomes a list. */
export function releaseNoteBlocks(notes: string): NoteBlock[] {
  const trimmed = notes.trim();
  if (trimmed === "") return [];
  return trimmed.split(/\r?\n\s*\r?\n/).flatMap((block): NoteBlock[] => {
    const lines = block.split(/\r?\n/).filter((l) => l.trim() !== "");
    if (lines.length === 0) return [];
    if (lines.every((l) => BULLET.test(l))) return [{ kind: "list", items: lines.map((l) => l.replace(BULLET, "")) }];
    return [{ kind: "para", text: lines.map((l) => l.trim()).join(" ") }];
  });
}

/** The update card's status line for any phase but "ready". */
export function updateLine(s: UpdateStatus, nowMs: number = Date.now()): string {
  const checked = s.checkedAt ? `Checked ${formatAgo(s.checkedAt, nowMs)}.` : "";
  const p = s.phase;
  switch (p.state) {
    case "idle":
      return s.auto ? "Veskaro looks for a new version soon after it starts." : "Automatic updates are off.";
    case "checking":
      return "Looking for a new version…";
    case "downloading":
      return p.percent === null ? `Downloading Veskaro ${p.version}…` : `Downloading Veskaro ${p.version}: ${p.percent}%`;
    case "latest":
      return `This is the newest Veskaro. ${checked}`.trim();
    case "failed":
      return `${p.error} ${checked}`.trim();
    case "ready":
      return "";
  }
}

export type PillTone = "gold" | "green" | "red" | "plain";

export function updatePill(s: UpdateStatus): { text: string; tone: PillTone } | null {
  switch (s.phase.state) {
    case "ready":
      return { text: "Update ready", tone: "gold" };
    case "downloading":
      return { text: "Downloading", tone: "gold" };
    case "latest":
      return { text: "Up to date", tone: "green" };
    case "failed":
      return { text: "Couldn't check", tone: "red" };
    default:
      return null;
  }
}
