// Titles in collation order as numbers. Comparing two titles with a collator costs far more
// than comparing two numbers, and sorting a large library compares titles a great many times:
// each title is given its place in the collator's order once, and sorts compare places.

import { drain, runInSlices, STEPS_BETWEEN_PAUSES } from "./slices";

/** Up to this many new titles are slotted in one by one; more rank all titles anew. */
const FEW = 32;

type Titled = readonly { title: string }[];

/**
 * The rank of each title seen: titles the collator holds equal share a rank, and a lower rank
 * sorts first. Titles are only ever added, so the ranks of a library stay valid when one of its
 * games changes without its title changing.
 *
 * Ranking can run in slices (`warm`) so that a large library is ranked while the page is idle.
 * Each stage of a ranking takes in its results whole at its end, so it may be dropped at any
 * pause.
 */
export class TitleRanks {
  /** The titles seen, in collation order. */
  private titles: string[] = [];
  /** Whether each of `titles` collates equal to the one before it. */
  private tiedWithPrevious: boolean[] = [];
  /** The rank of each of `titles`; made when first needed after `titles` changed. */
  private ranks: Map<string, number> | null = new Map();
  /** The ranks of each games array's titles, in its order. */
  private readonly byArray = new WeakMap<Titled, number[]>();
  private pending: Iterator<void> | null = null;

  constructor(private readonly compare: (a: string, b: string) => number) {}

  /** The rank of each game's title, in the games' order; ranks titles not seen before. */
  rankEach(games: Titled): readonly number[] {
    let out = this.byArray.get(games);
    if (out === undefined) {
      const steps = this.pending;
      this.pending = null;
      if (steps) drain(steps);
      drain(this.ranking(games));
      out = this.byArray.get(games)!;
    }
    return out;
  }

  /** The rank of each game's title when ranked already. */
  ranked(games: Titled): readonly number[] | undefined {
    return this.byArray.get(games);
  }

  /**
   * Ranks the titles of `games` in slices of about `sliceMs` each (at least one step), each
   * given to `next` to run when the page has time for it. An answer needing more first
   * completes the ranking; a later call drops it for its own.
   */
  warm(games: Titled, next: (step: () => void) => void, sliceMs?: number): void {
    const steps = this.warming(games);
    this.pending = steps;
    const done = () => {
      if (this.pending === steps) this.pending = null;
    };
    runInSlices(steps, next, () => this.pending === steps, done, sliceMs);
  }

  private *warming(games: Titled): Generator<void> {
    yield* this.ranking(games);
    // Ready for the next library, which differs from this one in a game or two.
    yield* this.mapping();
  }

  private *ranking(games: Titled): Generator<void> {
    if (this.byArray.has(games)) return;
    if (this.titles.length === 0) return yield* this.rankingAnew(games);
    const ranks = yield* this.mapping();
    let fresh: Set<string> | null = null;
    for (let i = 0; i < games.length; i++) {
      if (!ranks.has(games[i].title)) (fresh ??= new Set()).add(games[i].title);
      if (i % STEPS_BETWEEN_PAUSES === STEPS_BETWEEN_PAUSES - 1) yield;
    }
    if (fresh !== null && fresh.size > FEW) return yield* this.rankingAnew(games);
    if (fresh !== null) {
      const titles = this.titles.slice();
      const tied = this.tiedWithPrevious.slice();
      for (const title of fresh) this.insert(titles, tied, title);
      this.titles = titles;
      this.tiedWithPrevious = tied;
      this.ranks = null;
    }
    const now = yield* this.mapping();
    const out = new Array<number>(games.length);
    for (let i = 0; i < games.length; i++) out[i] = now.get(games[i].title)!;
    this.byArray.set(games, out);
  }

  /** Ranks the titles seen and those of `games` all anew. */
  private *rankingAnew(games: Titled): Generator<void> {
    // The titles are first put in the order of their lower-case characters, which most titles
    // already sort in by the collator and which is much quicker to compare; then one pass of
    // neighbour comparisons confirms the order and finds the ties. Where the pass finds two
    // titles out of order, the collator sorts them all.
    const seen = this.titles.length;
    const all = this.titles.slice();
    for (const g of games) all.push(g.title);
    const keys = all.map((t) => t.toLowerCase());
    yield;
    let order = new Array<number>(all.length);
    for (let i = 0; i < order.length; i++) order[i] = i;
    order = yield* sortingInSlices(order, (i, j) => {
      const a = keys[i];
      const b = keys[j];
      if (a !== b) return a < b ? -1 : 1;
      // Lower case before upper, as the collator has it; the same title twice side by side.
      return all[i] === all[j] ? 0 : all[i] > all[j] ? -1 : 1;
    });
    let tied = yield* this.neighbourTies(all, order);
    if (tied === null) {
      order = yield* sortingInSlices(order, (i, j) => this.compare(all[i], all[j]));
      tied = (yield* this.neighbourTies(all, order))!;
    }
    const titles: string[] = [];
    const titlesTied: boolean[] = [];
    const out = new Array<number>(games.length);
    let rank = 0;
    for (let k = 0; k < order.length; k++) {
      const title = all[order[k]];
      if (k > 0 && !tied[k]) rank++;
      if (order[k] >= seen) out[order[k] - seen] = rank;
      // The same title twice in a row is kept once.
      if (k === 0 || title !== all[order[k - 1]]) {
        titles.push(title);
        titlesTied.push(k > 0 && tied[k]);
      }
    }
    this.titles = titles;
    this.tiedWithPrevious = titlesTied;
    this.ranks = null;
    this.byArray.set(games, out);
  }

  /** For each of `order`, whether its title collates equal to the one before; null when two are out of order. */
  private *neighbourTies(all: readonly string[], order: readonly number[]): Generator<void, boolean[] | null> {
    const tied = new Array<boolean>(order.length);
    if (order.length > 0) tied[0] = false;
    for (let k = 1; k < order.length; k++) {
      const a = all[order[k - 1]];
      const b = all[order[k]];
      const c = a === b ? 0 : this.compare(a, b);
      if (c > 0) return null;
      tied[k] = c === 0;
      if (k % STEPS_BETWEEN_PAUSES === 0) yield;
    }
    return tied;
  }

  /** The rank of each of `titles`, made when they changed since. */
  private *mapping(): Generator<void, Map<string, number>> {
    if (this.ranks !== null) return this.ranks;
    const titles = this.titles;
    const tied = this.tiedWithPrevious;
    const ranks = new Map<string, number>();
    let rank = 0;
    for (let i = 0; i < titles.length; i++) {
      if (i > 0 && !tied[i]) rank++;
      ranks.set(titles[i], rank);
      if (i % STEPS_BETWEEN_PAUSES === STEPS_BETWEEN_PAUSES - 1) yield;
    }
    this.ranks = ranks;
    return ranks;
  }

  private insert(titles: string[], tied: boolean[], title: string): void {
    // After every title that sorts before it or equal to it: the one after it then sorts
    // strictly after, and keeps its tie with the one before it, which was none.
    let lo = 0;
    let hi = titles.length;
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (this.compare(titles[mid], title) <= 0) lo = mid + 1;
      else hi = mid;
    }
    tied.splice(lo, 0, lo > 0 && this.compare(titles[lo - 1], title) === 0);
    titles.splice(lo, 0, title);
  }
}

/** Sorts `order` by `compare`, stably, in runs sorted one by one and then merged in pairs. */
function* sortingInSlices(order: number[], compare: (i: number, j: number) => number): Generator<void, number[]> {
  const n = order.length;
  let from = order;
  for (let lo = 0; lo < n; lo += STEPS_BETWEEN_PAUSES) {
    const run = from.slice(lo, lo + STEPS_BETWEEN_PAUSES).sort(compare);
    for (let k = 0; k < run.length; k++) from[lo + k] = run[k];
    yield;
  }
  let to = new Array<number>(n);
  for (let width = STEPS_BETWEEN_PAUSES; width < n; width *= 2) {
    for (let lo = 0; lo < n; lo += 2 * width) {
      const mid = Math.min(lo + width, n);
      const hi = Math.min(lo + 2 * width, n);
      let i = lo;
      let j = mid;
      let k = lo;
      // The right run's game goes first only when strictly before: equal ones keep their order.
      while (i < mid && j < hi) {
        to[k++] = compare(from[j], from[i]) < 0 ? from[j++] : from[i++];
        if (k % STEPS_BETWEEN_PAUSES === 0) yield;
      }
      while (i < mid) to[k++] = from[i++];
      while (j < hi) to[k++] = from[j++];
    }
    [from, to] = [to, from];
  }
  return from;
}
