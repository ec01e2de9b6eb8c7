import { describe, expect, it } from "vitest";
import { isBlockedKey, servedByHost, type KeyLike } from "../keys";

const k = (key: string, mods: Partial<KeyLike> = {}): KeyLike => ({
  key,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe("isBlockedKey", () => {
  it.each([
    ["F3", k("F3"), true, true],
    ["F7", k("F7"), true, true],
    ["browser back", k("BrowserBack"), true, true],
    ["Alt+Left", k("ArrowLeft", { altKey: true }), true, true],
    ["plain Left", k("ArrowLeft"), false, false],
    ["Ctrl+P", k("p", { ctrlKey: true }), true, true],
    ["Meta+S", k("s", { metaKey: true }), true, true],
    ["Ctrl+O with Caps Lock", k("O", { ctrlKey: true }), true, true],
    ["Ctrl+Shift+P", k("P", { ctrlKey: true, shiftKey: true }), false, false],
    ["Ctrl+Alt+P", k("p", { ctrlKey: true, altKey: true }), false, false],
    ["Ctrl+F", k("f", { ctrlKey: true }), true, true],
    ["Ctrl+Alt+F", k("f", { ctrlKey: true, altKey: true }), false, false],
    ["F5", k("F5"), false, true],
    ["F12", k("F12"), false, true],
    ["Ctrl+R", k("r", { ctrlKey: true }), false, true],
    ["Ctrl+Shift+I", k("I", { ctrlKey: true, shiftKey: true }), false, true],
    ["Ctrl+Shift+C", k("C", { ctrlKey: true, shiftKey: true }), false, true],
    ["Ctrl+K", k("k", { ctrlKey: true }), false, false],
    ["a letter", k("a"), false, false],
  ])("%s", (_, e, inBrowser, inHost) => {
    expect(isBlockedKey(e, false)).toBe(inBrowser);
    expect(isBlockedKey(e, true)).toBe(inHost);
  });
});

describe("servedByHost", () => {
  it.each([
    ["veskaro:", "app", true],
    ["http:", "127.0.0.1", false],
    ["https:", "app", false],
  ])("%s//%s", (protocol, hostname, expected) => {
    expect(servedByHost({ protocol, hostname })).toBe(expected);
  });
});
