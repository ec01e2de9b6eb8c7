// Small text formatters shared across the page. Functions that depend on the current
// time take it as an optional last argument (milliseconds) so tests can fix the clock.

import type { LocalEngine } from "./types";

const FALLBACK_ERROR = "Something went wrong.";

/** The text to show for a rejected call. */
export function errorText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  if (
    reason !== null &&
    typeof reason === "object" &&
    typeof (reason as { message?: unknown }).message === "string"
  ) {
    return (reason as { message: string }).message;
  }
  return FALLBACK_ERROR;
}

export function plural(n: number, singular: string, pluralForm: string): string {
  return `${n} ${n === 1 ? singular : pluralForm}`;
}

const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

function monthDay(d: Date): string {
  return `${MONTHS[d.getMonth()]} ${d.getDate()}`;
}

const withYear = (d: Date) => `${monthDay(d)}, ${d.getFullYear()}`;

/** "Mar 5" within the current year; a date of any other year carries it, as in "Mar 5, 2024". */
function dateOf(d: Date, nowMs: number): string {
  return d.getFullYear() === new Date(nowMs).getFullYear() ? monthDay(d) : withYear(d);
}

const pad2 = (n: number) => String(n).padStart(2, "0");

/** "just now", "5 min ago", "3 h ago", "yesterday", "4 days ago", else "Mar 5" ("Mar 5, 2024" in another year). */
export function formatAgo(unixSecs: number, nowMs: number = Date.now()): string {
  const s = nowMs / 1000 - unixSecs;
  if (s < 60) return "just now";
  if (s < 3600) return `${Math.floor(s / 60)} min ago`;
  if (s < 86400) return `${Math.floor(s / 3600)} h ago`;
  const d = Math.floor(s / 86400);
  if (d === 1) return "yesterday";
  if (d < 7) return `${d} days ago`;
  return dateOf(new Date(unixSecs * 1000), nowMs);
}

function playtime(secs: number, under: string, min: string, hour: string, sep: string): string {
  if (secs < 60) return under;
  const m = Math.round(secs / 60);
  if (m < 60) return `${m}${min}`;
  const h = Math.floor(m / 60);
  const r = m % 60;
  return r === 0 ? `${h}${hour}` : `${h}${hour}${sep}${r}${min}`;
}

/** "under a minute", "45 min", "2 h", "1 h 30 min". */
export function formatPlaytime(secs: number): string {
  return playtime(secs, "under a minute", " min", " h", " ");
}

/** "<1m", "45m", "2h", "1h 30m". */
export function formatPlaytimeShort(secs: number): string {
  return playtime(secs, "<1m", "m", "h", " ");
}

/** Age of a thread's last update: "Today", "3d", "2w", "5mo", "1y"; "—" when unknown. */
export function formatUpdatedAge(date: string | null | undefined, nowMs: number = Date.now()): string {
  if (!date) return "—";
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(date);
  if (!m) return "—";
  const then = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  const d = Math.max(0, Math.floor((nowMs - then) / 86400000));
  if (d === 0) return "Today";
  if (d < 7) return `${d}d`;
  if (d < 30) return `${Math.floor(d / 7)}w`;
  if (d < 365) return `${Math.floor(d / 30)}mo`;
  return `${Math.floor(d / 365)}y`;
}

/** Recent backups read as ages; older ones as "Mar 5, 14:07" ("Mar 5, 2024, 14:07" in another year). */
export function formatBackupTime(unixSecs: number, nowMs: number = Date.now()): string {
  if (nowMs / 1000 - unixSecs < 86400) return formatAgo(unixSecs, nowMs);
  const d = new Date(unixSecs * 1000);
  return `${dateOf(d, nowMs)}, ${pad2(d.getHours())}:${pad2(d.getMinutes())}`;
}

/** "2024-03-05" as "Mar 5, 2024". */
export function formatThreadDate(date: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(date);
  if (!m) return date;
  return withYear(new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3])));
}

export function formatSize(bytes: number): string {
  if (bytes >= 1e9) return `${(bytes / 1e9).toFixed(1)} GB`;
  if (bytes >= 1e6) return `${Math.round(bytes / 1e6)} MB`;
  return `${Math.max(1, Math.round(bytes / 1000))} KB`;
}

/** Whether `path` is `home` or lies inside it; the length of the home part when so. */
function homePart(path: string, home: string | null): number | null {
  const h = home?.replace(/\/+$/, "");
  if (!h) return null;
  return path === h || path.startsWith(h + "/") ? h.length : null;
}

/** A folder's parts as this system writes them, and what goes before and between them. */
interface PathParts {
  parts: string[];
  lead: string;
  sep: string;
}

function pathParts(path: string, home: string | null): PathParts {
  if (/^[A-Za-z]:/.test(path) || (path.includes("\\") && !path.includes("/"))) {
    return { parts: path.split("\\").filter((p) => p !== ""), lead: "", sep: "\\" };
  }
  const inHome = homePart(path, home);
  if (inHome !== null) return { parts: ["~", ...path.slice(inHome).split("/").filter((p) => p !== "")], lead: "", sep: "/" };
  return { parts: path.split("/").filter((p) => p !== ""), lead: "/", sep: "/" };
}

function cutPath({ parts, lead, sep }: PathParts): string {
  if (parts.length <= 3) return lead + parts.join(sep);
  return `${lead}${parts[0]}${sep}…${sep}${parts[parts.length - 1]}`;
}

/**
 * A long folder path cut to its first and last parts, written as this system writes paths:
 * "/" between parts and "~" for the home folder. A Windows path (a drive letter, or only
 * backslashes, as an imported library may hold) keeps its own form.
 */
export function shortPath(path: string, home: string | null): string {
  return cutPath(pathParts(path, home));
}

/**
 * A folder as wide as `fits` takes: whole wherever it fits, which `shortPath`'s fixed cut would
 * hide. Otherwise the end, the folder's own name, is what tells one game's folder from another's,
 * so the middle goes: the folders before the name, nearest first, then the middle of the name.
 */
export function fitPath(path: string, home: string | null, fits: (text: string) => boolean): string {
  const { parts, lead, sep } = pathParts(path, home);
  const name = parts[parts.length - 1] ?? "";
  const tries = [lead + parts.join(sep)];
  for (let keep = parts.length - 2; keep >= 1; keep--) tries.push(`${lead}${parts.slice(0, keep).join(sep)}${sep}…${sep}${name}`);
  if (parts.length > 1) tries.push(`…${sep}${name}`);
  return tries.find(fits) ?? cutMiddle(name, fits);
}

export const graphemes = new Intl.Segmenter(undefined, { granularity: "grapheme" });

/** The most of `text` that `fits` takes with its middle cut out, its end keeping the larger half. */
export function cutMiddle(text: string, fits: (text: string) => boolean): string {
  const chars = Array.from(graphemes.segment(text), (g) => g.segment);
  const kept = (n: number) => {
    const tail = Math.ceil(n / 2);
    return `${chars.slice(0, n - tail).join("")}…${chars.slice(chars.length - tail).join("")}`;
  };
  if (fits(text)) return text;
  // The widest cut that still fits, found by halving: a cut keeping more is never narrower.
  let [lo, hi] = [0, chars.length - 1];
  while (lo < hi) {
    const mid = Math.ceil((lo + hi) / 2);
    if (fits(kept(mid))) lo = mid;
    else hi = mid - 1;
  }
  return kept(lo);
}

export const localEngineNames: Record<LocalEngine, string> = {
  renPy: "Ren'Py",
  rpgMakerMv: "RPG Maker MV",
  rpgMakerMz: "RPG Maker MZ",
  rpgMakerVxAce: "RPG Maker VX Ace",
  rpgMakerXp: "RPG Maker XP",
  unity: "Unity",
  unreal: "Unreal Engine",
  godot: "Godot",
  wolfRpg: "Wolf RPG",
  html: "HTML",
  unknown: "Unknown engine",
};
