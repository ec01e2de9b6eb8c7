import { describe, expect, it } from "vitest";
import { visibleRange } from "../useVirtual";

describe("visibleRange", () => {
  it.each([
    ["the top of a long list", 0, 480, 1000, { start: 0, end: 16 }],
    ["scrolled into the middle", 4800, 480, 1000, { start: 94, end: 116 }],
    ["a row cut at the bottom edge is drawn", 24, 480, 1000, { start: 0, end: 17 }],
    ["near the end", 47500, 480, 1000, { start: 983, end: 1000 }],
    ["a short list", 0, 480, 3, { start: 0, end: 3 }],
    ["an empty list", 0, 480, 0, { start: 0, end: 0 }],
  ])("%s", (_, top, height, count, expected) => {
    expect(visibleRange(top, height, 48, count)).toEqual(expected);
  });
});
