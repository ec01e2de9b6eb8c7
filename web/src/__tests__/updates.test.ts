import { describe, expect, it } from "vitest";
import { releaseNoteBlocks, updateLine, updatePill } from "../updates";
import type { UpdatePhase, UpdateStatus } from "../types";

describe("releaseNoteBlocks", () => {
  it.each([
    ["", []],
    ["- one\n- two", [{ kind: "list", items: ["one", "two"] }]],
    ["  * one\n\t- two  ", [{ kind: "list", items: ["one", "two"] }]],
    ["- one\nplain text", [{ kind: "para", text: "- one plain text" }]],
    [
      "Intro line\nwraps here.\n   \n- a\n- b\n\n\nEnd.",
      [
        { kind: "para", text: "Intro line wraps here." },
        { kind: "list", items: ["a", "b"] },
        { kind: "para", text: "End." },
      ],
    ],
    ["-not a bullet", [{ kind: "para", text: "-not a bullet" }]],
    ["a\r\n\r\nb", [{ kind: "para", text: "a" }, { kind: "para", text: "b" }]],
  ])("%j", (notes, blocks) => {
    expect(releaseNoteBlocks(notes)).toEqual(blocks);
  });
});

describe("the update card's line and pill", () => {
  const now = Date.UTC(2026, 0, 10, 12);
  const status = (phase: UpdatePhase, over: Partial<UpdateStatus> = {}): UpdateStatus => ({
    phase,
    current: "1.0.0",
    auto: true,
    checkedAt: null,
    ...over,
  });
  it.each([
    [status({ state: "idle" }), "Veskaro looks for a new version soon after it starts.", null],
    [status({ state: "idle" }, { auto: false }), "Automatic updates are off.", null],
    [status({ state: "checking" }), "Looking for a new version…", null],
    [status({ state: "downloading", version: "1.1", percent: 40 }), "Downloading Veskaro 1.1: 40%", "Downloading"],
    [status({ state: "downloading", version: "1.1", percent: null }), "Downloading Veskaro 1.1…", "Downloading"],
    [status({ state: "latest" }), "This is the newest Veskaro.", "Up to date"],
    [
      status({ state: "latest" }, { checkedAt: now / 1000 - 600 }),
      "This is the newest Veskaro. Checked 10 min ago.",
      "Up to date",
    ],
    [
      status({ state: "failed", error: "Couldn't reach the server." }, { checkedAt: now / 1000 - 7200 }),
      "Couldn't reach the server. Checked 2 h ago.",
      "Couldn't check",
    ],
  ])("%#", (s, line, pill) => {
    expect(updateLine(s, now)).toBe(line);
    expect(updatePill(s)?.text ?? null).toBe(pill);
  });
});
