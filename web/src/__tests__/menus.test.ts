import { describe, expect, it, vi } from "vitest";
import type { GameActions } from "../actions";
import { backgroundMenuItems, edgeActive, gameMenuItems, placeMenu, stepActive, type MenuItem } from "../menus";
import { cardWith } from "./cards";

const noop = () => {};
const item = (label: string, disabled = false): MenuItem => ({ label, disabled, onSelect: noop });
const SEP: MenuItem = { kind: "separator" };

describe("moving through a menu", () => {
  const items: MenuItem[] = [{ kind: "title", label: "T" }, item("a"), SEP, item("b", true), item("c")];
  it.each([
    [null, 1, 1],
    [1, 1, 4],
    [4, 1, 1],
    [null, -1, 4],
    [1, -1, 4],
    [4, -1, 1],
  ] as const)("from %s by %s lands on %s", (from, step, to) => {
    expect(stepActive(items, from, step)).toBe(to);
  });

  it("keeps the active item when nothing can be selected", () => {
    const none = [item("x", true), SEP];
    expect(stepActive(none, null, 1)).toBeNull();
    expect(stepActive(none, 0, -1)).toBe(0);
    expect(edgeActive(none, false)).toBeNull();
  });

  it("Home and End find the first and last selectable items", () => {
    expect(edgeActive(items, false)).toBe(1);
    expect(edgeActive(items, true)).toBe(4);
  });
});

describe("placeMenu", () => {
  it.each([
    ["fits", [100, 100], { left: 100, top: 100 }],
    ["opens left of and above the pointer in the corner", [1270, 790], { left: 1030, top: 490 }],
  ] as const)("%s", (_, [x, y], pos) => {
    expect(placeMenu(x, y, 240, 306, 1280, 800)).toEqual(pos);
  });

  it("clamps a menu larger than the window to 4 px", () => {
    expect(placeMenu(100, 100, 240, 900, 300, 800)).toEqual({ left: 4, top: 4 });
  });
});

const card = cardWith;

const labels = (items: MenuItem[]) =>
  items.map((i) => (i.kind === "separator" ? "—" : i.kind === "rating" ? "★" : i.label));

describe("gameMenuItems", () => {
  const actions = new Proxy({}, { get: () => vi.fn() }) as unknown as GameActions;
  const tail = ["—", "★", "—", "Copy thread link", "Remove from library"];

  it.each([
    [
      card({ kind: "updateAvailable", installed: "1.0", latest: "2.0" }),
      [
        "Amber Coast",
        "Get 2.0 on F95zone",
        "Play 1.0, the one you have",
        "Open thread on F95zone",
        "Open folder",
        "—",
        "Unpacked 2.0? Choose its folder…",
        "I've installed 2.0",
        "Mark as not installed",
        "Change its folder…",
      ],
    ],
    [
      card({ kind: "newToPlay", version: "1.5" }, { folder: null }),
      ["Amber Coast", "Locate its folder…", "Open thread on F95zone", "—", "Mark 1.5 as played", "Mark as not installed"],
    ],
    [
      card({ kind: "notInstalled" }, { folder: null }),
      ["Amber Coast", "Download 2.0 on F95zone", "Open thread on F95zone", "—", "I've installed 2.0"],
    ],
    [
      card({ kind: "caughtUp", version: "2.0" }, { running: true }),
      ["Amber Coast", "Playing now", "Open thread on F95zone", "Open folder"],
    ],
  ])("%#", (c, head) => {
    const items = gameMenuItems(c, actions);
    expect(labels(items)).toEqual([...head, ...tail]);
    const remove = items[items.length - 1];
    expect(remove).toMatchObject({ danger: true, disabled: c.running, confirm: "Remove it? Click again" });
  });
});

describe("the game menu's items that name a version", () => {
  const actions = new Proxy({}, { get: () => vi.fn() }) as unknown as GameActions;
  const named = (c: ReturnType<typeof card>) =>
    gameMenuItems(c, actions).flatMap((i) => (i.kind === undefined && i.fit ? [[i.label, i.fit.version, i.fit.other]] : []));

  it.each([
    [
      card({ kind: "updateAvailable", installed: "1.0", latest: "2.0" }),
      [
        ["Get 2.0 on F95zone", "2.0", "1.0"],
        ["Play 1.0, the one you have", "1.0", "2.0"],
        ["Unpacked 2.0? Choose its folder…", "2.0", "1.0"],
        ["I've installed 2.0", "2.0", "1.0"],
      ],
    ],
    [card({ kind: "newToPlay", version: "1.5" }), [["Play 1.5", "1.5", null], ["Mark 1.5 as played", "1.5", null]]],
    [card({ kind: "notInstalled" }, { folder: null }), [["Download 2.0 on F95zone", "2.0", null], ["I've installed 2.0", "2.0", null]]],
  ])("pair each version with the one it is told from: %#", (c, expected) => {
    expect(named(c)).toEqual(expected);
  });
});

describe("backgroundMenuItems", () => {
  const ops = { addGame: noop, addFolder: noop, checkNow: noop, openSettings: noop };
  it("offers the layout only where asked and disables the check while one runs", () => {
    const plain = backgroundMenuItems({ ...ops, checking: true, layout: null });
    expect(labels(plain)).toEqual(["Add game…", "Add a folder of games…", "Checking F95zone…", "—", "Settings"]);
    expect(plain[2]).toMatchObject({ disabled: true });
    const withLayout = backgroundMenuItems({ ...ops, checking: false, layout: { current: "grid", set: noop } });
    expect(withLayout.slice(2, 6)).toMatchObject([
      { label: "Check F95zone for updates" },
      { kind: "separator" },
      { label: "View as a list", checked: false },
      { label: "View as covers", checked: true },
    ]);
  });
});
