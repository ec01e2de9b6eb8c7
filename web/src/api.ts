// The one module that talks to the desktop host. Components call `api` and never
// look at `window.veskaroHost` themselves.

import type {
  AddResult,
  AddScannedResult,
  AppInfo,
  Backup,
  CheckDone,
  CheckProgress,
  CheckState,
  DragDropEvent,
  FeedEntry,
  GameCard,
  GameSession,
  ImportPreview,
  ImportResult,
  LinkStatus,
  LocateResult,
  RestoreResult,
  SavesView,
  ScanPick,
  ScanProgress,
  ScanResult,
  SearchHit,
  UpdateStatus,
  WhatsNew,
} from "./types";

export type Unlisten = () => void;
type MaybeAsync<T> = T | Promise<T>;

/** What the desktop host injects at document start. */
export interface VeskaroHost {
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
  convertFileSrc(path: string): string;
  window: {
    isMaximized(): MaybeAsync<boolean>;
    minimize(): MaybeAsync<void>;
    toggleMaximize(): MaybeAsync<void>;
    close(): MaybeAsync<void>;
    startDragging(): MaybeAsync<void>;
    onResized(cb: () => void): MaybeAsync<Unlisten | void>;
    onFocusChanged(cb: (focused: boolean) => void): MaybeAsync<Unlisten | void>;
  };
  onDragDrop(cb: (event: DragDropEvent) => void): MaybeAsync<Unlisten | void>;
}

declare global {
  interface Window {
    veskaroHost?: VeskaroHost;
  }
}

function host(): VeskaroHost | undefined {
  return typeof window === "undefined" ? undefined : window.veskaroHost;
}

/** True when the page runs inside the desktop host rather than a plain browser. */
export function hasHostBridge(): boolean {
  return host() !== undefined;
}

function requireHost(): VeskaroHost {
  const h = host();
  if (!h) throw new Error("That works in the desktop app, not in this browser preview.");
  return h;
}

async function call<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return (await requireHost().invoke(name, args)) as T;
}

/** Turns a local file path into an address the web view may load. */
function fileUrl(path: string): string {
  return requireHost().convertFileSrc(path);
}

export function withCoverUrl(card: GameCard): GameCard {
  return card.cover ? { ...card, cover: fileUrl(card.cover) } : card;
}

function withThumbUrls(view: SavesView): SavesView {
  return {
    ...view,
    saves: view.saves.map((s) => (s.thumb ? { ...s, thumb: fileUrl(s.thumb) } : s)),
  };
}

// Host subscriptions may hand back the unlisten function directly, in a promise, or not at all.
async function asUnlisten(result: MaybeAsync<Unlisten | void>): Promise<Unlisten> {
  const fn = await result;
  return typeof fn === "function" ? fn : () => {};
}

function listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  return requireHost().listen(event, (payload) => handler(payload as T));
}

export const api = {
  library: async () => (await call<GameCard[]>("library")).map(withCoverUrl),
  checkState: () => call<CheckState>("check_state"),
  checkNow: () => call<null>("check_now"),
  addGame: async (input: string) => {
    const r = await call<AddResult>("add_game", { input });
    return { ...r, card: withCoverUrl(r.card) };
  },
  addFound: async (entry: FeedEntry) => {
    const r = await call<AddResult>("add_found", { entry });
    return { ...r, card: withCoverUrl(r.card) };
  },
  search: (query: string) => call<SearchHit[]>("search_games", { query }),
  markInstalled: (id: number) => call<null>("mark_installed", { id, version: null }),
  markPlayed: (id: number) => call<null>("mark_played", { id }),
  markNotInstalled: (id: number) => call<null>("mark_not_installed", { id }),
  remove: (id: number) => call<null>("remove_game", { id }),
  openThread: (id: number) => call<null>("open_thread", { id }),
  locate: async (id: number, update = false) => {
    const r = await call<LocateResult | null>("locate_game", { id, update });
    return r ? { ...r, card: withCoverUrl(r.card) } : null;
  },
  scanFolder: (path: string | null) => call<ScanResult | null>("scan_folder", { path }),
  scanStop: () => call<null>("scan_stop"),
  addScanned: (picks: ScanPick[]) => call<AddScannedResult>("add_scanned", { picks }),
  play: (id: number) => call<null>("play", { id }),
  openFolder: (id: number) => call<null>("open_folder", { id }),
  binOldFolder: (id: number) => call<string>("bin_old_folder", { id }),
  keepOldFolder: (id: number) => call<null>("keep_old_folder", { id }),
  setNotes: (id: number, notes: string) => call<null>("set_notes", { id, notes }),
  setRating: (id: number, rating: number) => call<null>("set_rating", { id, rating }),
  f95checkerPreview: () => call<ImportPreview | null>("f95checker_preview", { path: null }),
  f95checkerPick: () => call<ImportPreview | null>("f95checker_pick"),
  f95checkerImport: (path: string) => call<ImportResult>("f95checker_import", { path }),
  saves: async (id: number) => withThumbUrls(await call<SavesView>("saves", { id })),
  backUpNow: (id: number) => call<Backup | null>("back_up_now", { id }),
  restoreBackup: (id: number, backupId: string) =>
    call<RestoreResult>("restore_backup", { id, backupId }),
  openSaveFolder: (id: number, index: number) => call<null>("open_save_folder", { id, index }),
  appInfo: () => call<AppInfo>("app_info"),
  updateStatus: () => call<UpdateStatus>("update_status"),
  checkForUpdate: () => call<UpdateStatus>("check_for_update"),
  setUpdateAuto: (on: boolean) => call<UpdateStatus>("set_update_auto", { on }),
  restartToUpdate: () => call<null>("restart_to_update"),
  whatsNew: () => call<WhatsNew | null>("whats_new"),
  browserLink: () => call<LinkStatus>("browser_link"),
  setBrowserLink: (on: boolean) => call<LinkStatus>("set_browser_link", { on }),
  openExtensionFolder: () => call<null>("open_extension_folder"),
  openDataFolder: () => call<null>("open_data_folder"),

  /** The changed game's card when the change was to one game, else null: the library is to be read again. */
  onLibraryChanged: (handler: (game: GameCard | null) => void) =>
    listen<{ game?: GameCard } | null>("library:changed", (payload) => handler(payload?.game ? withCoverUrl(payload.game) : null)),
  onSession: (handler: (s: GameSession) => void) => listen("game:session", handler),
  onCheckProgress: (handler: (p: CheckProgress) => void) => listen("check:progress", handler),
  onCheckDone: (handler: (d: CheckDone) => void) => listen("check:done", handler),
  onUpdate: (handler: (s: UpdateStatus) => void) => listen("app:update", handler),
  onShowGame: (handler: (id: number) => void) => listen("app:show-game", handler),
  onSavesChanged: (handler: (id: number) => void) => listen("saves:changed", handler),
  onScanProgress: (handler: (p: ScanProgress) => void) => listen("scan:progress", handler),
  onDragDrop: (handler: (e: DragDropEvent) => void) =>
    asUnlisten(requireHost().onDragDrop(handler)),

  /** The current window of the host; absent in the browser preview. */
  window: {
    available: () => hasHostBridge(),
    isMaximized: async () => Boolean(await requireHost().window.isMaximized()),
    minimize: async () => {
      await requireHost().window.minimize();
    },
    toggleMaximize: async () => {
      await requireHost().window.toggleMaximize();
    },
    close: async () => {
      await requireHost().window.close();
    },
    startDragging: async () => {
      await requireHost().window.startDragging();
    },
    onResized: (cb: () => void) => asUnlisten(requireHost().window.onResized(cb)),
    onFocusChanged: (cb: (focused: boolean) => void) =>
      asUnlisten(requireHost().window.onFocusChanged(cb)),
  },
};

export type Api = typeof api;
