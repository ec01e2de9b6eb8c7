import { describe, expect, it } from "vitest";
import { TitleRanks } from "../titleOrder";

const collator = new Intl.Collator();

// Titles where the collator's order differs from that of their characters: case, accents,
// a title written in two equivalent ways, an ignorable character, punctuation and digits,
// a title whose lower-case form is longer, duplicates.
const TRICKY = [
  "Café",
  "Cafés",
  "Cafe\u0301",
  "cafe",
  "Cafe",
  "CAFE",
  "café",
  "éclair",
  "Eclair",
  "f",
  "_x",
  ":x",
  "1x",
  "10 x",
  "2 x",
  " lead",
  "a\u0000b",
  "ab",
  "Ab",
  "Ärger",
  "Arg",
  "straße",
  "strasse",
  "İstanbul",
  "istanbul",
  "Zebra",
  "zebra",
  "Ø",
  "O",
  "ñu",
  "nu",
  "",
  "Café",
  "zebra",
];

const titled = (titles: string[]) => titles.map((title) => ({ title }));

/** Every pair of ranks orders as the collator orders the two titles. */
function expectCollatorOrder(games: { title: string }[], ranks: readonly number[]) {
  expect(ranks).toHaveLength(games.length);
  for (let i = 0; i < games.length; i++)
    for (let j = 0; j < games.length; j++)
      expect([games[i].title, games[j].title, Math.sign(ranks[i] - ranks[j])]).toEqual([
        games[i].title,
        games[j].title,
        Math.sign(collator.compare(games[i].title, games[j].title)),
      ]);
}

/**
 * The same as `expectCollatorOrder` for many games: in the games' order by rank, each two
 * neighbours order as the collator orders them, so all pairs do.
 */
function expectCollatorOrderOfMany(games: { title: string }[], ranks: readonly number[]) {
  expect(ranks).toHaveLength(games.length);
  const order = games.map((_, i) => i).sort((i, j) => ranks[i] - ranks[j]);
  const wrong = [];
  for (let k = 1; k < order.length; k++) {
    const [a, b] = [order[k - 1], order[k]];
    if (Math.sign(ranks[b] - ranks[a]) !== Math.sign(collator.compare(games[b].title, games[a].title)))
      wrong.push([games[a].title, games[b].title]);
  }
  expect(wrong).toEqual([]);
}

/** `n` made-up titles; `plain` ones are in lower case letters and spaces only. */
function madeUpTitles(n: number, plain: boolean): string[] {
  const parts = plain
    ? ["amber", "lantern", "crown", "ferry", "salt", "night"]
    : ["Amber", "amber", "Ámber", "Cafe\u0301", "Café", "_tag", ":colon", "10", "2", "Ørn", "orn", "straße", "strasse", "Zebra"];
  let seed = 7;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) % parts.length;
  return Array.from({ length: n }, () => `${parts[next()]} ${parts[next()]} ${parts[next()]}`);
}

/** Many titles in an order the collator does not share, so that all are ranked anew. */
const many = (prefix: string) => Array.from({ length: 40 }, (_, i) => `${i % 2 ? prefix.toUpperCase() : prefix}${(i * 7) % 40}`);

describe("TitleRanks", () => {
  it.each([
    ["titles the collator orders otherwise than their characters", TRICKY],
    ["titles it orders as their characters", ["b", "a", "c", "a", "e\u0301", "é"]],
  ])("ranks %s as the collator orders them, equal titles equal", (_, titles) => {
    const ranks = new TitleRanks(collator.compare);
    const games = titled(titles);
    expectCollatorOrder(games, ranks.rankEach(games));
    const reversed = titled([...titles].reverse());
    expectCollatorOrder(reversed, ranks.rankEach(reversed));
  });

  it.each([
    ["a few new titles", ["Cafe\u0301s", "Eclairs", "ça", "0"]],
    ["many new titles", [...many("élan"), ...many("Elan"), "Cafe\u0301s"]],
  ])("slots %s into the titles ranked before", (_, added) => {
    const ranks = new TitleRanks(collator.compare);
    const first = titled(TRICKY);
    const firstRanks = [...ranks.rankEach(first)];
    // A game renamed, as a changed card in a new library array, and new games.
    const second = [...first.slice(0, 5), { title: "Cafe\u0301 noir" }, ...first.slice(6), ...titled(added)];
    expectCollatorOrder(second, ranks.rankEach(second));
    // The first library's ranks still order it.
    expectCollatorOrder(first, ranks.rankEach(first));
    expect(ranks.rankEach(first)).toEqual(firstRanks);
  });

  it.each([
    ["in the order of their characters", true],
    ["in orders of their own", false],
  ])("ranks a large library of titles %s, and slots new ones in", (_, plain) => {
    const ranks = new TitleRanks(collator.compare);
    const games = titled(madeUpTitles(12000, plain));
    expectCollatorOrderOfMany(games, ranks.rankEach(games));
    const more = [...games, ...titled(madeUpTitles(3000, !plain))];
    expectCollatorOrderOfMany(more, ranks.rankEach(more));
  });

  it("answers the same ranks for an array ranked before, and the same order for a new array of the same titles", () => {
    const ranks = new TitleRanks(collator.compare);
    const games = titled(TRICKY);
    const once = ranks.rankEach(games);
    expect(ranks.rankEach(games)).toBe(once);
    const copy = games.map((g) => ({ ...g }));
    expect(ranks.rankEach(copy)).toEqual(once);
  });

  it("ranks in slices when warmed; an answer asked meanwhile completes the ranking first", () => {
    const steps: (() => void)[] = [];
    const ranks = new TitleRanks(collator.compare);
    const games = titled([...TRICKY, ...many("élan")]);
    ranks.warm(games, (step) => steps.push(step), 0);
    expect(ranks.ranked(games)).toBeUndefined();
    steps.shift()!();
    expect(steps).toHaveLength(1);
    expect(ranks.ranked(games)).toBeUndefined();
    expectCollatorOrder(games, ranks.rankEach(games));
    // The rest of the warming finds nothing left to do.
    while (steps.length) steps.shift()!();
    expectCollatorOrder(games, ranks.ranked(games)!);
  });

  it("drops a warming for a later one, and each slice of it is then a no-op", () => {
    const steps: (() => void)[] = [];
    const ranks = new TitleRanks(collator.compare);
    const first = titled(TRICKY);
    const second = titled([...TRICKY, ...many("élan"), "Cafe\u0301 noir"]);
    ranks.warm(first, (step) => steps.push(step), 0);
    steps.shift()!();
    ranks.warm(second, (step) => steps.push(step), 0);
    while (steps.length) steps.shift()!();
    expect(ranks.ranked(first)).toBeUndefined();
    expectCollatorOrder(second, ranks.ranked(second)!);
    expectCollatorOrder(first, ranks.rankEach(first));
  });
});
