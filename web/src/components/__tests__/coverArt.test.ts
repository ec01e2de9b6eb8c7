import { describe, expect, it } from "vitest";
import { fitCaption } from "../coverArt";

// Every character is 10 units wide, so a width of 60 holds six.
const g = { measureText: (text: string) => ({ width: Array.from(text).length * 10 }) as TextMetrics };

describe("fitCaption", () => {
  it.each([
    ["a caption that fits stays whole", "Amber", "Amber"],
    ["one exactly as wide stays whole", "Amber!", "Amber!"],
    ["a longer one ends with an ellipsis inside the width", "Amber Coast", "Amber…"],
    ["no space is left before the ellipsis", "Abcd efgh", "Abcd…"],
    ["CJK is cut at a whole character", "夏の終わりの約束", "夏の終わり…"],
    ["a character outside the basic plane is never split", "🌙🌙🌙🌙🌙🌙🌙", "🌙🌙🌙🌙🌙…"],
  ])("%s", (_, text, shown) => {
    expect(fitCaption(g, text, 60)).toBe(shown);
  });
});
