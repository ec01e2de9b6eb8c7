import { describe, expect, it } from "vitest";
import { columnTier } from "../GameTable";

describe("columnTier", () => {
  it.each([
    ["a list area of 980 px shows every column", 980, 1600, "wide"],
    ["the list area wins over a narrow window", 990, 1000, "wide"],
    ["a window of 1040 px hides the cover too", 700, 1040, "narrow"],
    ["a window of 1041 px keeps the cover", 700, 1041, "mid"],
    ["a window of 1180 px hides the updated column", 760, 1180, "mid"],
    ["a wider window shows the updated column", 760, 1181, "normal"],
  ] as const)("%s", (_, list, win, tier) => {
    expect(columnTier(list, win)).toBe(tier);
  });
});
