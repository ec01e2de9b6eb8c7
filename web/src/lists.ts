// The library's lists, search, sort and each game's primary action.

import { drain, runInSlices, STEPS_BETWEEN_PAUSES } from "./slices";
import { TitleRanks } from "./titleOrder";
import type { DevStatus, Engine, GameCard, StandingKind } from "./types";

export interface ListDef {
  id: string;
  label: string;
  match: (card: GameCard) => boolean;
}

/** A list by standing: its members are the games whose standing is one of `kinds`. */
interface StandingListDef extends ListDef {
  kinds: readonly StandingKind[];
}

const byKind = (id: string, label: string, ...kinds: StandingKind[]): StandingListDef => ({
  id,
  label,
  kinds,
  match: (card) => kinds.includes(card.standing.kind),
});

const STANDING_LISTS: StandingListDef[] = [
  byKind("upNext", "Up Next", "newToPlay", "updateAvailable"),
  byKind("newToPlay", "New to play", "newToPlay"),
  byKind("updateAvailable", "Updates", "updateAvailable"),
  byKind("caughtUp", "Waiting", "caughtUp"),
  byKind("notInstalled", "Not installed", "notInstalled"),
  byKind("completed", "Completed", "completed"),
  byKind("abandoned", "Abandoned", "abandoned"),
];

export const LISTS: ListDef[] = [...STANDING_LISTS, { id: "all", label: "All games", match: () => true }];

const ALL = LISTS[LISTS.length - 1];
const LABEL_PREFIX = "label:";

export function labelList(label: string): ListDef {
  return { id: LABEL_PREFIX + label, label, match: (card) => card.labels.includes(label) };
}

export function listById(id: string): ListDef {
  if (id.startsWith(LABEL_PREFIX)) return labelList(id.slice(LABEL_PREFIX.length));
  return LISTS.find((l) => l.id === id) ?? ALL;
}

export type SortKey = "title" | "version" | "rating" | "played" | "status" | "updated";

export interface Sort {
  key: SortKey;
  desc: boolean;
}

export function defaultSort(listId: string): Sort {
  return listId === "upNext" ? { key: "status", desc: false } : { key: "updated", desc: true };
}

/** The sort a header click starts with when its column is not the sorted one. */
export function firstSortOf(key: SortKey): Sort {
  return { key, desc: key === "updated" || key === "rating" || key === "played" };
}

export function nextSort(current: Sort, clicked: SortKey): Sort {
  return current.key === clicked ? { key: clicked, desc: !current.desc } : firstSortOf(clicked);
}

export const statusRank: Record<StandingKind, number> = {
  newToPlay: 0,
  updateAvailable: 1,
  caughtUp: 2,
  notInstalled: 3,
  completed: 4,
  abandoned: 5,
};

const collator = new Intl.Collator();
const numericCollator = new Intl.Collator(undefined, { numeric: true });

/**
 * Readies the collators: their first comparison loads the locale's collation rules, which takes
 * a while. Done while the library is read, the first list need not wait for it.
 */
export function prepareCollation(): void {
  collator.compare("a", "b");
  numericCollator.compare("1", "2");
}

const titleRanks = new TitleRanks(collator.compare);

/** Compares the titles of two games, `a` at position `i` of the library and `b` at `j`. */
type TitleOrder = (a: GameCard, b: GameCard, i: number, j: number) => number;

/** Compares two games, `a` at position `i` of the library and `b` at `j`. */
type Compare = (a: GameCard, b: GameCard, i: number, j: number, byTitle: TitleOrder) => number;

// Newer thread updates first; games without a date sort after dated ones. The dates are ISO
// ("2026-06-13"), which order as their characters do: no collation needed.
const newerFirst = (a: GameCard, b: GameCard) => {
  const x = a.threadUpdated ?? "";
  const y = b.threadUpdated ?? "";
  return x === y ? 0 : x < y ? 1 : -1;
};

/**
 * How much each sort compares titles: "all" orders every game by title, which ranked titles
 * make much quicker; "ties" only breaks ties, which takes ranks when the library's are ready
 * and else compares the few titles concerned.
 */
type TitleUse = "all" | "ties" | "none";

const comparators: Record<SortKey, { compare: Compare; titles: TitleUse }> = {
  title: { compare: (a, b, i, j, byTitle) => byTitle(a, b, i, j), titles: "all" },
  version: { compare: (a, b) => numericCollator.compare(a.latestVersion, b.latestVersion), titles: "none" },
  rating: { compare: (a, b, i, j, byTitle) => a.rating - b.rating || byTitle(a, b, i, j), titles: "ties" },
  played: {
    compare: (a, b) => a.playtimeSecs - b.playtimeSecs || (a.lastPlayed ?? 0) - (b.lastPlayed ?? 0),
    titles: "none",
  },
  status: { compare: (a, b) => statusRank[a.standing.kind] - statusRank[b.standing.kind] || newerFirst(a, b), titles: "none" },
  updated: { compare: (a, b, i, j, byTitle) => newerFirst(a, b) || byTitle(a, b, i, j), titles: "ties" },
};

/** A stable sort; the direction applies to the whole comparison, tie-breaks included. */
export function sortGames(games: readonly GameCard[], sort: Sort): GameCard[] {
  return sortedRows(games, allIndices(games.length), sort);
}

export function filterBySearch(games: readonly GameCard[], query: string): GameCard[] {
  const q = query.trim().toLowerCase();
  return q === "" ? [...games] : searchHits(games, q).map((i) => games[i]);
}

/** The rows of the main area: a search over the whole library, else the list's members. */
export function rowsOf(games: readonly GameCard[], listId: string, query: string, sort: Sort): GameCard[] {
  const q = query.trim().toLowerCase();
  return sortedRows(games, q !== "" ? searchHits(games, q) : listMembers(games, listById(listId)), sort);
}

/**
 * Readies what sorts and searches of `games` need, a slice at a time, each slice run by
 * `later`: the first sort by title, or by a column whose ties go by title, and the first search
 * then need not wait for it.
 */
export function prepareLibrary(games: readonly GameCard[], later: (step: () => void) => void): void {
  const steps = lowering(games);
  preparing = steps;
  runInSlices(steps, later, () => preparing === steps, () => titleRanks.warm(games, later));
}

let preparing: Iterator<void> | null = null;

// The sorts and searches work on positions in the library, so that what is known of each game
// by its position (its title's rank) is looked up once per library, not once per comparison.

function allIndices(n: number): number[] {
  const out = new Array<number>(n);
  for (let i = 0; i < n; i++) out[i] = i;
  return out;
}

function listMembers(games: readonly GameCard[], list: ListDef): number[] {
  const out: number[] = [];
  for (let i = 0; i < games.length; i++) if (list.match(games[i])) out.push(i);
  return out;
}

/** The titles and developers of a library's games as searched: in lower case. */
interface SearchTexts {
  games: readonly GameCard[];
  titles: string[];
  developers: string[];
  lowerTitles: string[];
  lowerDevelopers: string[];
}

// Those of the library last searched. A library that differs from it by a few games, as after
// a change to one game, reuses the lower-case texts of the games whose texts are unchanged.
let lastSearched: SearchTexts | null = null;

function searchTextsOf(games: readonly GameCard[]): SearchTexts {
  if (lastSearched?.games === games) return lastSearched;
  drain(lowering(games));
  return lastSearched!;
}

/** Makes the search texts of `games`, in steps; they are kept once all are made. */
function* lowering(games: readonly GameCard[]): Generator<void> {
  const last = lastSearched;
  if (last?.games === games) return;
  const texts: SearchTexts = { games, titles: [], developers: [], lowerTitles: [], lowerDevelopers: [] };
  for (let i = 0; i < games.length; i++) {
    const { title, developer } = games[i];
    const same = last !== null && i < last.titles.length;
    texts.titles.push(title);
    texts.developers.push(developer);
    texts.lowerTitles.push(same && last.titles[i] === title ? last.lowerTitles[i] : title.toLowerCase());
    texts.lowerDevelopers.push(same && last.developers[i] === developer ? last.lowerDevelopers[i] : developer.toLowerCase());
    if (i % STEPS_BETWEEN_PAUSES === STEPS_BETWEEN_PAUSES - 1) yield;
  }
  lastSearched = texts;
}

/** The positions of the games whose title or developer holds `q`, already trimmed and lower case. */
function searchHits(games: readonly GameCard[], q: string): number[] {
  const { titles, developers, lowerTitles, lowerDevelopers } = searchTextsOf(games);
  const out: number[] = [];
  for (let i = 0; i < games.length; i++) {
    const g = games[i];
    // A game changed in place is lowered anew, never searched by its old texts.
    if (titles[i] !== g.title || developers[i] !== g.developer) {
      titles[i] = g.title;
      developers[i] = g.developer;
      lowerTitles[i] = g.title.toLowerCase();
      lowerDevelopers[i] = g.developer.toLowerCase();
    }
    if (lowerTitles[i].includes(q) || lowerDevelopers[i].includes(q)) out.push(i);
  }
  return out;
}

const byCollation: TitleOrder = (a, b) => collator.compare(a.title, b.title);

/** The games at `members`, sorted stably; `members` itself may be sorted. */
function sortedRows(games: readonly GameCard[], members: number[], sort: Sort): GameCard[] {
  const { compare, titles } = comparators[sort.key];
  // "updated" compares newest first by itself, so its direction is reversed.
  const dir = sort.key === "updated" ? (sort.desc ? 1 : -1) : sort.desc ? -1 : 1;
  const ranks = titles === "all" ? titleRanks.rankEach(games) : titles === "ties" ? titleRanks.ranked(games) : undefined;
  if (ranks === undefined) {
    // Without ranks the cards themselves are sorted, which is quicker than by position.
    return cardsAt(games, members).sort((a, b) => dir * compare(a, b, 0, 0, byCollation));
  }
  const byRank: TitleOrder = (_a, _b, i, j) => ranks[i] - ranks[j];
  members.sort((i, j) => dir * compare(games[i], games[j], i, j, byRank));
  return cardsAt(games, members);
}

function cardsAt(games: readonly GameCard[], positions: readonly number[]): GameCard[] {
  const out = new Array<GameCard>(positions.length);
  for (let k = 0; k < positions.length; k++) out[k] = games[positions[k]];
  return out;
}

export interface LibraryCounts {
  /** Members of each of LISTS, by list id. */
  lists: Record<string, number>;
  /** Each label in locale order with how many games carry it. */
  labels: { label: string; count: number }[];
}

const countsCache = new WeakMap<readonly GameCard[], LibraryCounts>();

/** How many games each list and label holds, in one pass over the games; kept per games array. */
export function libraryCounts(games: readonly GameCard[]): LibraryCounts {
  let counts = countsCache.get(games);
  if (!counts) {
    counts = countGames(games);
    countsCache.set(games, counts);
  }
  return counts;
}

function countGames(games: readonly GameCard[]): LibraryCounts {
  const byKind: Partial<Record<StandingKind, number>> = {};
  const byLabel = new Map<string, number>();
  for (const g of games) {
    const kind = g.standing.kind;
    byKind[kind] = (byKind[kind] ?? 0) + 1;
    const labels = g.labels;
    for (let i = 0; i < labels.length; i++) {
      // A label held twice by one game still counts that game once.
      if (labels.indexOf(labels[i]) === i) byLabel.set(labels[i], (byLabel.get(labels[i]) ?? 0) + 1);
    }
  }
  const lists: Record<string, number> = { all: games.length };
  for (const list of STANDING_LISTS) {
    let n = 0;
    for (const k of list.kinds) n += byKind[k] ?? 0;
    lists[list.id] = n;
  }
  const labels = [...byLabel.keys()].sort(collator.compare).map((label) => ({ label, count: byLabel.get(label) ?? 0 }));
  return { lists, labels };
}

export function distinctLabels(games: readonly GameCard[]): string[] {
  const set = new Set<string>();
  for (const g of games) for (const l of g.labels) set.add(l);
  return [...set].sort(collator.compare);
}

export function emptyListText(listId: string): string {
  if (listId === "upNext") return "You're caught up. Nothing new to play and no updates to fetch.";
  if (listId === "updateAvailable") return "Every installed game is on its latest version.";
  return "Games move here as their standing changes.";
}

export type IconName =
  | "play"
  | "arrow"
  | "download"
  | "check"
  | "search"
  | "refresh"
  | "list"
  | "grid"
  | "external"
  | "folder"
  | "plus"
  | "bin"
  | "up"
  | "down"
  | "inbox"
  | "library"
  | "dot"
  | "tag"
  | "settings"
  | "star";

export type ActionTone = "accent" | "amber" | "running" | "plain";

export interface PrimaryAction {
  kind: "running" | "get" | "play" | "locate";
  label: string;
  icon: IconName;
  tone: ActionTone;
}

export function primaryActionOf(card: GameCard): PrimaryAction {
  const kind = card.standing.kind;
  if (card.running) return { kind: "running", label: "Playing", icon: "play", tone: "running" };
  if (kind === "updateAvailable") return { kind: "get", label: "Update", icon: "download", tone: "amber" };
  if (kind === "notInstalled") return { kind: "get", label: "Download", icon: "download", tone: "plain" };
  const tone: ActionTone = kind === "newToPlay" ? "accent" : "plain";
  if (card.folder) return { kind: "play", label: "Play", icon: "play", tone };
  return { kind: "locate", label: "Locate", icon: "folder", tone };
}

export const standingLabels: Record<StandingKind, string> = {
  newToPlay: "New to play",
  updateAvailable: "Update out",
  caughtUp: "Caught up",
  notInstalled: "Not installed",
  completed: "Finished",
  abandoned: "Played all",
};

export interface ChipStyle {
  text: string;
  bg: string;
  fg: string;
}

// The chips keep F95zone's own colours; their text is black wherever white would not stand
// out enough from the colour to read easily.
export const engineChips: Record<Engine, ChipStyle> = {
  renPy: { text: "Ren'Py", bg: "#b069e8", fg: "#000000" },
  rpgMaker: { text: "RPGM", bg: "#2196f3", fg: "#000000" },
  unity: { text: "Unity", bg: "#fe5901", fg: "#000000" },
  unreal: { text: "Unreal Engine", bg: "#0d47a1", fg: "#ffffff" },
  html: { text: "HTML", bg: "#689f38", fg: "#000000" },
  godot: { text: "Godot", bg: "#03a9f4", fg: "#000000" },
  wolfRpg: { text: "Wolf RPG", bg: "#4caf50", fg: "#000000" },
  java: { text: "Java", bg: "#52a6b0", fg: "#000000" },
  qsp: { text: "QSP", bg: "#d32f2f", fg: "#ffffff" },
  flash: { text: "Flash", bg: "#616161", fg: "#ffffff" },
  other: { text: "Others", bg: "#8bc34a", fg: "#000000" },
};

export const statusChips: Partial<Record<DevStatus, ChipStyle>> = {
  completed: { text: "Completed", bg: "#2196f3", fg: "#000000" },
  onHold: { text: "Onhold", bg: "#03a9f4", fg: "#000000" },
  abandoned: { text: "Abandoned", bg: "#ff9800", fg: "#000000" },
};

export type LibrarySource = "engine" | "sample" | "invented";

/** What the main area shows: the library as it was read, or why it could not be. */
export type LibraryState =
  | { state: "loading" }
  | { state: "ready"; source: LibrarySource; games: GameCard[] }
  | { state: "failed"; message: string };

/** The list view draws the library as a table or as a grid of covers. */
export type Layout = "list" | "grid";

/** Asks the list view to scroll a game into view. */
export interface ScrollRequest {
  id: number;
  block: "center" | "nearest";
  /** Distinguishes repeated requests for the same game. */
  n: number;
}

export const sourceLabels: Record<LibrarySource, string> = {
  engine: "Library",
  sample: "Preview · real F95zone games",
  invented: "Preview · made-up games",
};

/** The next selection after an arrow key, clamped to the rows. */
export function stepSelection(rows: readonly GameCard[], shownId: number | null, step: number): number | null {
  if (rows.length === 0) return null;
  const at = rows.findIndex((r) => r.id === shownId);
  const from = at < 0 ? 0 : at;
  const next = Math.min(rows.length - 1, Math.max(0, from + step));
  return rows[next].id;
}

/** How far a key moves the selection in a list whose page holds `page` games; none for other keys. */
export function keyStep(key: string, page: number): number | null {
  switch (key) {
    case "Home":
      return -Infinity;
    case "End":
      return Infinity;
    case "PageUp":
      return -page;
    case "PageDown":
      return page;
    default:
      return null;
  }
}

/** The game drawn as selected: the selected id when listed, else the first row. */
export function shownGame(rows: readonly GameCard[], selectedId: number | null): GameCard | null {
  const selected = selectedId === null ? undefined : rows.find((r) => r.id === selectedId);
  return selected ?? rows[0] ?? null;
}
