import { describe, expect, it } from "vitest";
import { formRooms } from "../versionRoom";

describe("formRooms", () => {
  it.each([
    // Each form but the last from the width it needs, 1 px spare, up to where the one before shows.
    ["each form between its width and the one before's", [216, 170.2, 126, 30], [[217, null], [172, 217], [127, 172], [0, 127]]],
    // A form no narrower than one before never shows; the next shows below the narrowest before.
    ["none for a form no narrower than one before", [100, 120, 80, 50], [[101, null], [121, 101], [81, 101], [0, 81]]],
    ["a single form at any width", [40], [[0, null]]],
  ] as const)("%s", (_, widths, rooms) => expect(formRooms([...widths]).map((r) => [r.lo, r.hi])).toEqual(rooms));
});
