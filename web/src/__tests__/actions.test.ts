import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { makeActions, runWithNotice } from "../actions";
import type { GameCard } from "../types";

const game = {
  id: 42,
  title: "Lanterns",
  latestVersion: "0.7",
  standing: { kind: "newToPlay", version: "0.7" },
  folder: "D:\\Games\\Lanterns",
  running: false,
} as GameCard;

let notices: string[];
let invoked: { name: string; args: unknown }[];
let reply: (name: string) => Promise<unknown>;

beforeEach(() => {
  notices = [];
  invoked = [];
  reply = () => Promise.resolve(null);
  (globalThis as { window?: unknown }).window = {
    veskaroHost: {
      invoke: (name: string, args: unknown) => {
        invoked.push({ name, args });
        return reply(name);
      },
      convertFileSrc: (p: string) => p,
    },
  };
});

afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
});

const settle = () => new Promise((r) => setTimeout(r, 0));

function actions(live: boolean, extra: Partial<Parameters<typeof makeActions>[0]> = {}) {
  return makeActions({ live, notify: (t) => notices.push(t), setOldFolder: () => {}, ...extra });
}

type Run = (a: ReturnType<typeof makeActions>) => unknown;

describe("game actions", () => {
  it.each([
    ["openFolder", (a) => a.openFolder(game), "open_folder", "Opened Lanterns's folder.", "That works in the desktop app, not in this browser preview."],
    ["markInstalled", (a) => a.markInstalled(game), "mark_installed", "Lanterns 0.7 marked as installed.", "That works in the desktop app, not in this browser preview."],
    ["markPlayed", (a) => a.markPlayed(game), "mark_played", "Lanterns marked as played.", "That works in the desktop app, not in this browser preview."],
    ["markNotInstalled", (a) => a.markNotInstalled(game), "mark_not_installed", "Lanterns marked as not installed.", "That works in the desktop app, not in this browser preview."],
    ["remove", (a) => a.remove(game), "remove_game", "Removed Lanterns from your library.", "That works in the desktop app, not in this browser preview."],
    ["play", (a) => a.play(game), "play", "Starting Lanterns…", "Launching works in the desktop app, not in this browser preview."],
    ["act on a game with a folder", (a) => a.act(game), "play", "Starting Lanterns…", "Launching works in the desktop app, not in this browser preview."],
    ["setRating", (a) => a.setRating(game, 4), "set_rating", null, "Rating works in the desktop app."],
    ["setNotes", (a) => a.setNotes(game, "x"), "set_notes", null, "Notes are saved in the desktop app."],
    ["locate", (a) => a.locate(game), "locate_game", null, "Locating games works in the desktop app, not in this browser preview."],
  ] as [string, Run, string, string | null, string][])("%s", async (_, run, command, liveText, previewText) => {
    run(actions(false));
    await settle();
    expect(invoked).toEqual([]);
    expect(notices).toEqual([previewText]);

    notices = [];
    run(actions(true));
    await settle();
    expect(invoked.map((c) => c.name)).toEqual([command]);
    expect(notices).toEqual(liveText === null ? [] : [liveText]);
  });

  it("says a running game is already running, without calling anything", async () => {
    actions(true).act({ ...game, running: true });
    await settle();
    expect(invoked).toEqual([]);
    expect(notices).toEqual(["Lanterns is already running."]);
  });

  it("opens the thread in the browser in the preview", () => {
    const opened: string[] = [];
    actions(false, { openUrl: (u) => opened.push(u) }).act({ ...game, standing: { kind: "notInstalled" } });
    expect(opened).toEqual(["https://f95zone.to/threads/42/"]);
    expect(notices).toEqual([]);
  });

  it("reports a located folder and remembers the old one", async () => {
    const old: unknown[] = [];
    reply = () =>
      Promise.resolve({
        card: { ...game, cover: null },
        installed: "0.7",
        launchName: "Lanterns.exe",
        engine: "renPy",
        oldFolder: { name: "Lanterns-0.6", path: "D:\\Games\\Lanterns-0.6", bytes: 0 },
        carried: null,
        backup: { outcome: "failed", reason: "disk full", skipped: 0, skippedElsewhere: 0 },
      });
    await actions(true, { setOldFolder: (n) => old.push(n) }).locateUpdate(game);
    expect(invoked).toEqual([{ name: "locate_game", args: { id: 42, update: true } }]);
    expect(old).toEqual([
      {
        id: 42,
        folder: { name: "Lanterns-0.6", path: "D:\\Games\\Lanterns-0.6", bytes: 0 },
        backup: { outcome: "failed", reason: "disk full", skipped: 0, skippedElsewhere: 0 },
      },
    ]);
    expect(notices).toEqual(["Found Lanterns.exe (Ren'Py). On disk: 0.7."]);
  });

  it("does nothing when the folder picker is cancelled", async () => {
    const old: unknown[] = [];
    await actions(true, { setOldFolder: (n) => old.push(n) }).locate(game);
    expect(old).toEqual([]);
    expect(notices).toEqual([]);
  });

  it.each([
    ["a folder chosen", () => Promise.resolve({ card: game, installed: "0.7", launchName: "L.exe", engine: "renPy", oldFolder: null, carried: null, backup: null }), 1],
    ["a failure, which may leave the folder changed", () => Promise.reject("library database: disk I/O error"), 1],
    ["the picker cancelled", () => Promise.resolve(null), 0],
  ] as [string, () => Promise<unknown>, number][])("tells the page a locate was answered after %s", async (_, answer, times) => {
    let answered = 0;
    reply = answer;
    await actions(true, { onLocateAnswer: () => answered++ }).locateUpdate(game);
    await actions(true, { onLocateAnswer: () => answered++ }).locate(game);
    expect(answered).toBe(2 * times);
    await actions(false, { onLocateAnswer: () => answered++ }).locate(game);
    expect(answered).toBe(2 * times);
  });

  it("copies the thread link, or says it couldn't", async () => {
    await actions(false, { writeClipboard: () => Promise.resolve() }).copyLink(game);
    await actions(true, { writeClipboard: () => Promise.reject(new Error("denied")) }).copyLink(game);
    expect(notices).toEqual(["Copied Lanterns's thread link.", "Couldn't copy the link."]);
  });

  it("clears the old-folder notice before keeping the folder, ignoring a failure", async () => {
    const old: unknown[] = [];
    reply = () => Promise.reject("gone");
    actions(true, { setOldFolder: (n) => old.push(n) }).keepOldFolder(game);
    await settle();
    expect(old).toEqual([null]);
    expect(notices).toEqual([]);
  });
});

describe("runWithNotice", () => {
  it.each([
    ["success with a text", () => Promise.resolve(1), "Done.", ["Done."]],
    ["success without a text", () => Promise.resolve(1), undefined, []],
    ["a message text", () => Promise.reject("Close the game first."), "Done.", ["Close the game first."]],
    ["anything else", () => Promise.reject(undefined), "Done.", ["Something went wrong."]],
  ] as [string, () => Promise<unknown>, string | undefined, string[]][])("%s", async (_, call, text, expected) => {
    const seen: string[] = [];
    await runWithNotice((t) => seen.push(t), call, text);
    expect(seen).toEqual(expected);
  });
});
