import { describe, expect, it } from "vitest";
import {
  errorText,
  fitPath,
  formatAgo,
  formatBackupTime,
  formatPlaytime,
  formatPlaytimeShort,
  formatSize,
  formatThreadDate,
  formatUpdatedAge,
  plural,
  shortPath,
} from "../format";

// A fixed clock: 2024-06-15 12:00:00 UTC.
const NOW = Date.UTC(2024, 5, 15, 12, 0, 0);
const nowSecs = NOW / 1000;

describe("errorText", () => {
  it.each([
    ["a message text", "Close the game first.", "Close the game first."],
    ["an error object", new Error("boom"), "boom"],
    ["a plain object with a message", { message: "from host" }, "from host"],
    ["null", null, "Something went wrong."],
    ["a number", 42, "Something went wrong."],
    ["an object without a message", { code: 5 }, "Something went wrong."],
  ])("%s", (_, input, expected) => {
    expect(errorText(input)).toBe(expected);
  });
});

describe("plural", () => {
  it.each([
    [0, "0 games"],
    [1, "1 game"],
    [2, "2 games"],
  ])("%i", (n, expected) => expect(plural(n, "game", "games")).toBe(expected));
});

describe("formatAgo", () => {
  it.each([
    [0, "just now"],
    [59, "just now"],
    [60, "1 min ago"],
    [3599, "59 min ago"],
    [3600, "1 h ago"],
    [86399, "23 h ago"],
    [86400, "yesterday"],
    [2 * 86400, "2 days ago"],
    [6 * 86400 + 86399, "6 days ago"],
  ])("%i seconds ago", (ago, expected) => expect(formatAgo(nowSecs - ago, NOW)).toBe(expected));

  it("gives the month and day from a week on", () => {
    const t = new Date(2024, 2, 5, 12, 0, 0).getTime() / 1000;
    expect(formatAgo(t, NOW)).toBe("Mar 5");
  });
});

// Local times, so that the calendar year is the one the page's clock reads.
const at = (y: number, mo: number, d: number, h = 12, mi = 0) => new Date(y, mo - 1, d, h, mi).getTime();
const DEC_15 = at(2026, 12, 15);
const JAN_2 = at(2027, 1, 2, 10);

describe("dates of another year", () => {
  it.each([
    ["the same day a year ago", DEC_15, at(2025, 12, 15), "Dec 15, 2025", "Dec 15, 2025, 12:00"],
    ["400 days ago", DEC_15, at(2025, 11, 10, 14, 7), "Nov 10, 2025", "Nov 10, 2025, 14:07"],
    ["the last minute of last year", DEC_15, at(2025, 12, 31, 23, 59), "Dec 31, 2025", "Dec 31, 2025, 23:59"],
    ["the first minute of this year", DEC_15, at(2026, 1, 1, 0, 0), "Jan 1", "Jan 1, 00:00"],
    ["a week ago", DEC_15, at(2026, 12, 8, 9, 5), "Dec 8", "Dec 8, 09:05"],
    ["early in the year, a week before", JAN_2, at(2026, 12, 26, 9, 5), "Dec 26, 2026", "Dec 26, 2026, 09:05"],
    ["early in the year, two days before", JAN_2, at(2026, 12, 31, 9, 0), "2 days ago", "Dec 31, 2026, 09:00"],
    ["early in the year, last night", JAN_2, at(2027, 1, 1, 23, 0), "11 h ago", "11 h ago"],
    ["next year, from a clock set wrong", DEC_15, at(2027, 3, 1), "just now", "just now"],
  ])("%s", (_, now, then, ago, backup) => {
    expect(formatAgo(then / 1000, now)).toBe(ago);
    expect(formatBackupTime(then / 1000, now)).toBe(backup);
  });
});

describe("formatPlaytime", () => {
  it.each([
    [0, "under a minute", "<1m"],
    [59, "under a minute", "<1m"],
    [60, "1 min", "1m"],
    [89, "1 min", "1m"],
    [90, "2 min", "2m"],
    [3570, "1 h", "1h"], // 59.5 minutes round up to a whole hour
    [5400, "1 h 30 min", "1h 30m"],
    [7200, "2 h", "2h"],
  ])("%i seconds", (secs, long, short) => {
    expect(formatPlaytime(secs)).toBe(long);
    expect(formatPlaytimeShort(secs)).toBe(short);
  });
});

describe("formatUpdatedAge", () => {
  const daysBefore = (d: number) => new Date(NOW - d * 86400000).toISOString().slice(0, 10);
  it.each([
    [0, "Today"],
    [1, "1d"],
    [6, "6d"],
    [7, "1w"],
    [29, "4w"],
    [30, "1mo"],
    [364, "12mo"],
    [365, "1y"],
    [800, "2y"],
  ])("%i days ago", (d, expected) => expect(formatUpdatedAge(daysBefore(d), NOW)).toBe(expected));

  it.each([
    ["none", null, "—"],
    ["a date in the future", "2024-07-01", "Today"],
  ])("%s", (_, date, expected) => expect(formatUpdatedAge(date, NOW)).toBe(expected));
});

describe("formatBackupTime", () => {
  it("reads recent backups as an age", () => {
    expect(formatBackupTime(nowSecs - 7200, NOW)).toBe("2 h ago");
  });
  it("gives month, day and 24-hour time for older ones", () => {
    const t = new Date(2024, 2, 5, 9, 7).getTime() / 1000;
    expect(formatBackupTime(t, NOW)).toBe("Mar 5, 09:07");
  });
});

describe("formatThreadDate", () => {
  it("reads the date as local midnight", () => {
    expect(formatThreadDate("2024-03-05")).toBe("Mar 5, 2024");
    expect(formatThreadDate("2023-12-31")).toBe("Dec 31, 2023");
  });
});

describe("formatSize", () => {
  it.each([
    [400, "1 KB"],
    [0, "1 KB"],
    [1500, "2 KB"],
    [999_999, "1000 KB"],
    [1_000_000, "1 MB"],
    [48_600_000, "49 MB"],
    [1_000_000_000, "1.0 GB"],
    [2_345_000_000, "2.3 GB"],
  ])("%i bytes", (b, expected) => expect(formatSize(b)).toBe(expected));
});

describe("shortPath", () => {
  it.each([
    ["/home/u/Games/X", "/home/u", "~/Games/X"],
    ["/home/u/Games/Adult/Foo 0.3", "/home/u", "~/…/Foo 0.3"],
    ["/home/u", "/home/u/", "~"],
    ["/root/games/", "/root", "~/games"],
    ["/var/home/ana/Games/X", "/var/home/ana", "~/Games/X"],
    ["/home/other/Games/X", "/home/u", "/home/…/X"],
    ["/home/u2/Games", "/home/u", "/home/u2/Games"],
    ["/home/u/Games", null, "/home/u/Games"],
    ["/mnt/data/Games", "/home/u", "/mnt/data/Games"],
    ["/a/b/c/d/e", "/", "/a/…/e"],
    ["D:\\Games\\Foo", "/home/u", "D:\\Games\\Foo"],
    ["D:\\Games\\Adult\\Foo 0.3", null, "D:\\…\\Foo 0.3"],
    ["C:\\\\Games\\\\Foo\\", null, "C:\\Games\\Foo"],
  ])("%s in %s", (path, home, expected) => expect(shortPath(path, home)).toBe(expected));
});

describe("fitPath", () => {
  // A stand-in for the drawn width: CJK characters take two cells, everything else one.
  const cells = (text: string) => Array.from(text).reduce((n, c) => n + (/[\u3000-\u9fff\uff00-\uffef]/.test(c) ? 2 : 1), 0);
  const ETERNUM = "/home/me/Games/Eternum-0.7_Public-pc";
  it.each([
    [ETERNUM, 40, "~/Games/Eternum-0.7_Public-pc"],
    [ETERNUM, 28, "~/…/Eternum-0.7_Public-pc"],
    [ETERNUM, 23, "…/Eternum-0.7_Public-pc"],
    [ETERNUM, 15, "Eternum…blic-pc"],
    [ETERNUM, 1, "…"],
    // A path that fits shows whole, however many folders it has; the ones nearest the name go first.
    ["/home/me/Games/Visual Novels/Eternum-0.6-pc", 36, "~/Games/Visual Novels/Eternum-0.6-pc"],
    ["/home/me/Games/Visual Novels/Eternum-0.6-pc", 35, "~/Games/…/Eternum-0.6-pc"],
    ["/home/me/Games/Adult/Visual Novels/MyGame-1.0.3-pc", 99, "~/Games/Adult/Visual Novels/MyGame-1.0.3-pc"],
    ["/home/me/Games/Adult/Visual Novels/MyGame-1.0.3-pc", 31, "~/Games/Adult/…/MyGame-1.0.3-pc"],
    ["/home/me/Games/Adult/Visual Novels/MyGame-1.0.3-pc", 30, "~/Games/…/MyGame-1.0.3-pc"],
    ["/home/other/Games/Theirs", 24, "/home/other/Games/Theirs"],
    ["/home/other/Games/Theirs", 20, "/home/other/…/Theirs"],
    ["/home/other/Games/Theirs", 12, "…/Theirs"],
    ["D:\\Games\\Adult\\Eternum-0.7_Public-pc", 40, "D:\\Games\\Adult\\Eternum-0.7_Public-pc"],
    ["D:\\Games\\Eternum-0.7_Public-pc", 26, "D:\\…\\Eternum-0.7_Public-pc"],
    // Wide characters take the room they draw in: the end of the name still shows.
    ["/home/me/Games/夏の終わりの約束-ver1.02", 20, "夏の終わりの…ver1.02"],
    ["/home/me/ゲーム/夏の終わりの約束-ver1.02", 30, "~/…/夏の終わりの約束-ver1.02"],
    ["/home/me/ゲーム/夏の終わりの約束-ver1.02", 26, "…/夏の終わりの約束-ver1.02"],
    // A right-to-left name keeps its logical end, which is drawn at its left.
    ["/home/me/Games/حكاية الليل الطويل-0.3", 16, "حكاية ا…طويل-0.3"],
  ])("%s in %i cells", (path, width, expected) => {
    const shown = fitPath(path, "/home/me", (t) => cells(t) <= width);
    expect(shown).toBe(expected);
    expect(cells(shown)).toBeLessThanOrEqual(Math.max(width, 1));
  });

  it("never splits a character drawn from several code points", () => {
    const segments = (t: string) => Array.from(new Intl.Segmenter(undefined, { granularity: "grapheme" }).segment(t), (g) => g.segment);
    const name = "Cafe\u0301👩‍👩‍👧👩‍👩‍👧-Nights";
    const whole = new Set([...segments(name), "…"]);
    for (let width = 1; width <= 24; width++) {
      const shown = fitPath(`/home/me/Games/x/${name}`, "/home/me", (t) => t.length <= width);
      if (shown.includes("/")) continue;
      expect(segments(shown).filter((g) => !whole.has(g)), shown).toEqual([]);
    }
  });
});
