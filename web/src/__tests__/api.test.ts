import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { api, hasHostBridge, type VeskaroHost } from "../api";

let invoked: { name: string; args: unknown }[];
let answer: unknown;

beforeEach(() => {
  invoked = [];
  answer = null;
  const host = {
    invoke: (name: string, args: unknown) => {
      invoked.push({ name, args });
      return Promise.resolve(answer);
    },
    listen: () => Promise.resolve(() => {}),
    convertFileSrc: (path: string) => `veskaro://app/files/${encodeURIComponent(path)}`,
  } as unknown as VeskaroHost;
  (globalThis as { window?: unknown }).window = { veskaroHost: host };
});

afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
});

const entry = { threadId: 5, title: "T", creator: "C", version: "1", cover: "", ts: 0, prefixes: [] };

describe("api commands", () => {
  // Every method the page uses, with the command and the arguments it must send.
  it.each([
    ["checkState", () => api.checkState(), "check_state", {}],
    ["checkNow", () => api.checkNow(), "check_now", {}],
    ["search", () => api.search("lantern"), "search_games", { query: "lantern" }],
    ["markInstalled", () => api.markInstalled(7), "mark_installed", { id: 7, version: null }],
    ["markPlayed", () => api.markPlayed(7), "mark_played", { id: 7 }],
    ["markNotInstalled", () => api.markNotInstalled(7), "mark_not_installed", { id: 7 }],
    ["remove", () => api.remove(7), "remove_game", { id: 7 }],
    ["openThread", () => api.openThread(7), "open_thread", { id: 7 }],
    ["locate", () => api.locate(7), "locate_game", { id: 7, update: false }],
    ["locate for an update", () => api.locate(7, true), "locate_game", { id: 7, update: true }],
    ["scanFolder", () => api.scanFolder(null), "scan_folder", { path: null }],
    ["scanStop", () => api.scanStop(), "scan_stop", {}],
    ["addScanned", () => api.addScanned([{ folder: "/g", entry }]), "add_scanned", { picks: [{ folder: "/g", entry }] }],
    ["play", () => api.play(7), "play", { id: 7 }],
    ["openFolder", () => api.openFolder(7), "open_folder", { id: 7 }],
    ["binOldFolder", () => api.binOldFolder(7), "bin_old_folder", { id: 7 }],
    ["keepOldFolder", () => api.keepOldFolder(7), "keep_old_folder", { id: 7 }],
    ["setNotes", () => api.setNotes(7, "hi"), "set_notes", { id: 7, notes: "hi" }],
    ["setRating", () => api.setRating(7, 0), "set_rating", { id: 7, rating: 0 }],
    ["f95checkerPreview", () => api.f95checkerPreview(), "f95checker_preview", { path: null }],
    ["f95checkerPick", () => api.f95checkerPick(), "f95checker_pick", {}],
    ["f95checkerImport", () => api.f95checkerImport("/db"), "f95checker_import", { path: "/db" }],
    ["backUpNow", () => api.backUpNow(7), "back_up_now", { id: 7 }],
    ["restoreBackup", () => api.restoreBackup(7, "b1"), "restore_backup", { id: 7, backupId: "b1" }],
    ["openSaveFolder", () => api.openSaveFolder(7, 1), "open_save_folder", { id: 7, index: 1 }],
    ["appInfo", () => api.appInfo(), "app_info", {}],
    ["updateStatus", () => api.updateStatus(), "update_status", {}],
    ["checkForUpdate", () => api.checkForUpdate(), "check_for_update", {}],
    ["setUpdateAuto", () => api.setUpdateAuto(false), "set_update_auto", { on: false }],
    ["restartToUpdate", () => api.restartToUpdate(), "restart_to_update", {}],
    ["whatsNew", () => api.whatsNew(), "whats_new", {}],
    ["browserLink", () => api.browserLink(), "browser_link", {}],
    ["setBrowserLink", () => api.setBrowserLink(true), "set_browser_link", { on: true }],
    ["openExtensionFolder", () => api.openExtensionFolder(), "open_extension_folder", {}],
    ["openDataFolder", () => api.openDataFolder(), "open_data_folder", {}],
  ] as [string, () => Promise<unknown>, string, unknown][])("%s", async (_, call, name, args) => {
    await call();
    expect(invoked).toEqual([{ name, args }]);
  });

  it("turns card covers and save thumbnails into host addresses, leaving missing ones", async () => {
    answer = [
      { id: 1, cover: "/data/covers/1.webp" },
      { id: 2, cover: null },
    ];
    expect((await api.library()).map((c) => c.cover)).toEqual(["veskaro://app/files/%2Fdata%2Fcovers%2F1.webp", null]);

    answer = { added: true, card: { id: 3, cover: "/data/covers/3.png" } };
    expect((await api.addGame("https://x/threads/3/")).card.cover).toBe("veskaro://app/files/%2Fdata%2Fcovers%2F3.png");
    expect((await api.addFound(entry)).card.cover).toBe("veskaro://app/files/%2Fdata%2Fcovers%2F3.png");
    expect(invoked.slice(1)).toEqual([
      { name: "add_game", args: { input: "https://x/threads/3/" } },
      { name: "add_found", args: { entry } },
    ]);

    answer = null;
    expect(await api.locate(3)).toBeNull();
    answer = { card: { id: 3, cover: "/c/3.png" }, installed: "1", launchName: "g", engine: "renPy", oldFolder: null, carried: null, backup: null };
    expect((await api.locate(3))!.card.cover).toBe("veskaro://app/files/%2Fc%2F3.png");

    answer = { located: true, supported: true, locations: [], backups: [], saves: [{ thumb: "/t/1.png" }, { thumb: null }] };
    expect((await api.saves(3)).saves.map((s) => s.thumb)).toEqual(["veskaro://app/files/%2Ft%2F1.png", null]);
  });

  it("passes a rejection on unchanged", async () => {
    (window.veskaroHost as VeskaroHost).invoke = () => Promise.reject("Close the game first.");
    await expect(api.play(1)).rejects.toBe("Close the game first.");
  });

  it("knows when there is no host", () => {
    expect(hasHostBridge()).toBe(true);
    delete (globalThis as { window?: unknown }).window;
    expect(hasHostBridge()).toBe(false);
  });
});
