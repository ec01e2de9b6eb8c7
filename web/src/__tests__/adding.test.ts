import { describe, expect, it } from "vitest";
import { addedManyText, addedOneText, addedScannedText, isThreadInput, threadLinksIn } from "../adding";

describe("isThreadInput", () => {
  it.each([
    ["https://f95zone.to/threads/some-game.12345/", true],
    ["F95ZONE.TO/THREADS/12345", true],
    ["#12345", true],
    ["  12345  ", true],
    ["# 12345", false],
    ["Some Game 2", false],
    ["lanterns", false],
    ["", false],
  ])("%j → %s", (text, expected) => {
    expect(isThreadInput(text)).toBe(expected);
  });
});

describe("threadLinksIn", () => {
  it.each([
    ["one link", "https://f95zone.to/threads/a-game.11/", ["https://f95zone.to/threads/a-game.11/"]],
    [
      "several, split at spaces, commas and semicolons",
      "f95zone.to/threads/a.11/, f95zone.to/threads/22/;f95zone.to/threads/b-c.33/\nf95zone.to/threads/44",
      ["f95zone.to/threads/a.11/", "f95zone.to/threads/22/", "f95zone.to/threads/b-c.33/", "f95zone.to/threads/44"],
    ],
    [
      "the same thread with and without a slug counts once",
      "https://f95zone.to/threads/a-game.11/ https://f95zone.to/threads/11/",
      ["https://f95zone.to/threads/a-game.11/"],
    ],
    ["a slug without a full stop names no thread", "f95zone.to/threads/a-game/", []],
    ["words around a link", "see https://f95zone.to/threads/x.5/ please", ["https://f95zone.to/threads/x.5/"]],
    ["no links", "Lanterns Over Vell", []],
  ])("%s", (_, text, links) => {
    expect(threadLinksIn(text)).toEqual(links);
  });
});

describe("notices after adding", () => {
  it.each([
    [true, "Added Eternum."],
    [false, "Eternum is already in your library."],
  ])("one game, added %s", (added, text) => {
    expect(addedOneText({ added, card: { title: "Eternum" } })).toBe(text);
  });

  it.each([
    [{ added: 1, already: 0, failed: ["Not a game thread."] }, "Added 1 game. 1 couldn't be added: Not a game thread."],
    [{ added: 2, already: 1, failed: [] }, "Added 2 games. 1 was already in your library."],
    [{ added: 0, already: 2, failed: ["a", "b", "c"] }, "2 were already in your library. 3 couldn't be added: a"],
    [{ added: 0, already: 0, failed: [] }, "Nothing was added."],
  ])("several links %#", (counts, text) => {
    expect(addedManyText(counts)).toBe(text);
  });

  it.each([
    [{ added: 1, placed: 2, failed: [] }, "Added 1 game with their folders set, and set 2 folders for games you had."],
    [{ added: 3, placed: 0, failed: ["x: gone"] }, "Added 3 games with their folders set. x: gone"],
    [{ added: 0, placed: 1, failed: ["a", "b"] }, "Set 1 folder for games you had. 2 had problems: a"],
    [{ added: 0, placed: 0, failed: [] }, "Nothing was added."],
  ])("a folder of games %#", (result, text) => {
    expect(addedScannedText(result)).toBe(text);
  });
});
