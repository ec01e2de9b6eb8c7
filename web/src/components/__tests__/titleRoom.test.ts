import { describe, expect, it } from "vitest";
import { chipRooms, leadingChars } from "../titleRoom";

describe("leadingChars", () => {
  it.each([
    ["a shorter text whole", "Eva", 12, "Eva", false],
    ["a text of exactly n whole", "Second Bloom", 12, "Second Bloom", false],
    ["the first n of a longer one", "The Long Thaw", 12, "The Long Tha", true],
    ["wide characters one each", "夏の終わりに君と見た花火の記憶", 12, "夏の終わりに君と見た花火", true],
    ["right-to-left text in its own order", "حكاية الليل الطويل", 5, "حكاية", true],
    ["a letter with its marks as one", "Ame\u0301lie e\u0301te\u0301", 6, "Ame\u0301lie", true],
    ["a character outside the basic plane as one", "𝔄𝔅ℭ𝔇", 2, "𝔄𝔅", true],
    ["a family emoji as one", "👨‍👩‍👧 Home", 2, "👨‍👩‍👧 ", true],
  ])("counts %s", (_, text, n, head, more) => {
    expect(leadingChars(text, n)).toEqual({ head, more });
  });
});

describe("chipRooms", () => {
  // Every character 10 px in titles (the ellipsis 20), 5 px in chips; chips padded by 10 px.
  const measure = (text: string, font: "title" | "chip") => [...text].reduce((w, c) => w + (c === "…" ? 20 : font === "title" ? 10 : 5), 0);

  it("reserves the first twelve characters and the ellipsis of a long title, then each chip and its gaps", () => {
    // 12 characters and the ellipsis: 140, and 1 spare; the title's gap 3; "Ren'Py" 30 + 10 + 3.
    expect(chipRooms(measure, 10, "Summer Nights at the Lake", "Ren'Py", "Completed")).toEqual({ engine: 187, status: 187 + 45 + 10 + 3 });
  });

  it("reserves all of a short title, with no ellipsis, and no status room for an ongoing game", () => {
    expect(chipRooms(measure, 10, "Eva", "QSP", null)).toEqual({ engine: 30 + 1 + 3 + 15 + 10 + 3, status: null });
  });

  it("reserves a title just past twelve characters whole when that is narrower than cut", () => {
    expect(chipRooms(measure, 10, "The Long Thaw", "QSP", null).engine).toBe(130 + 1 + 3 + 15 + 10 + 3);
  });
});
