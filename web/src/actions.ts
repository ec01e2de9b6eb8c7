// The game actions the page offers. Live, each calls the back end and reports with a
// notice; in the browser preview each answers with a notice instead. None refreshes the
// list itself: the back end's "library:changed" does that.

import { api } from "./api";
import { errorText } from "./format";
import { locateText } from "./notices";
import { primaryActionOf } from "./lists";
import type { GameCard, LeftBehind } from "./types";

export const FORUM = "https://f95zone.to";
export const threadUrl = (id: number) => `${FORUM}/threads/${id}/`;

export const WORKS_IN_APP = "That works in the desktop app, not in this browser preview.";
const LAUNCH_IN_APP = "Launching works in the desktop app, not in this browser preview.";
const LOCATE_IN_APP = "Locating games works in the desktop app, not in this browser preview.";
export const CHECK_IN_APP = "Checking F95zone works in the desktop app, not in this browser preview.";

export type Notify = (text: string) => void;

/** Awaits a call, then raises `text` when given; a rejection raises its own text instead. */
export async function runWithNotice<T>(notify: Notify, call: () => Promise<T>, text?: string): Promise<T | undefined> {
  try {
    const result = await call();
    if (text !== undefined) notify(text);
    return result;
  } catch (reason) {
    notify(errorText(reason));
    return undefined;
  }
}

export interface ActionDeps {
  live: boolean;
  notify: Notify;
  setOldFolder: (notice: LeftBehind | null) => void;
  /** Opens an address in the browser, for the preview. */
  openUrl?: (url: string) => void;
  writeClipboard?: (text: string) => Promise<void>;
  /**
   * Called once the back end has answered a locate, with a folder or a failure (after which the
   * game may still have changed): the buttons that had the focus may now do something else.
   */
  onLocateAnswer?: () => void;
}

export type GameActions = ReturnType<typeof makeActions>;

export function makeActions(deps: ActionDeps) {
  const { live, notify, setOldFolder } = deps;
  const openUrl = deps.openUrl ?? ((url: string) => window.open(url, "_blank", "noopener,noreferrer"));
  const writeClipboard = deps.writeClipboard ?? ((text: string) => navigator.clipboard.writeText(text));

  const simple =
    (call: (id: number) => Promise<unknown>, success: (card: GameCard) => string, preview = WORKS_IN_APP) =>
    (card: GameCard) => {
      if (!live) return void notify(preview);
      const text = success(card);
      void runWithNotice(notify, () => call(card.id), text);
    };

  const locateWith = (update: boolean) => async (card: GameCard) => {
    if (!live) return notify(LOCATE_IN_APP);
    try {
      const result = await api.locate(card.id, update);
      // A cancelled picker changed nothing: the focus stays where it was.
      if (!result) return;
      setOldFolder(result.oldFolder ? { id: card.id, folder: result.oldFolder, backup: result.backup } : null);
      notify(locateText(card.title, result));
    } catch (reason) {
      notify(errorText(reason));
    }
    deps.onLocateAnswer?.();
  };

  const openThread = (card: GameCard) => {
    if (!live) return openUrl(threadUrl(card.id));
    void runWithNotice(notify, () => api.openThread(card.id), `Opened ${card.title} on F95zone in your browser.`);
  };

  const play = (card: GameCard) => {
    if (!live) return notify(LAUNCH_IN_APP);
    void runWithNotice(notify, () => api.play(card.id), `Starting ${card.title}…`);
  };

  const locate = locateWith(false);

  return {
    /** The card's primary action. */
    act(card: GameCard) {
      const action = primaryActionOf(card);
      switch (action.kind) {
        case "get":
          return openThread(card);
        case "locate":
          return void locate(card);
        case "running":
          return notify(`${card.title} is already running.`);
        case "play":
          return play(card);
      }
    },
    openThread,
    locate,
    locateUpdate: locateWith(true),
    openFolder: simple(api.openFolder, (c) => `Opened ${c.title}'s folder.`),
    markInstalled: simple(api.markInstalled, (c) => `${c.title} ${c.latestVersion} marked as installed.`),
    markPlayed: simple(api.markPlayed, (c) => `${c.title} marked as played.`),
    markNotInstalled: simple(api.markNotInstalled, (c) => `${c.title} marked as not installed.`),
    remove: simple(api.remove, (c) => `Removed ${c.title} from your library.`),
    setRating(card: GameCard, rating: number) {
      if (!live) return notify("Rating works in the desktop app.");
      void runWithNotice(notify, () => api.setRating(card.id, rating));
    },
    setNotes(card: GameCard, text: string) {
      if (!live) return notify("Notes are saved in the desktop app.");
      void runWithNotice(notify, () => api.setNotes(card.id, text));
    },
    async binOldFolder(card: GameCard) {
      try {
        const name = await api.binOldFolder(card.id);
        setOldFolder(null);
        notify(`Moved ${name} to the Trash.`);
      } catch (reason) {
        notify(errorText(reason));
      }
    },
    keepOldFolder(card: GameCard) {
      setOldFolder(null);
      api.keepOldFolder(card.id).catch(() => {});
    },
    play,
    async copyLink(card: GameCard) {
      try {
        await writeClipboard(threadUrl(card.id));
        notify(`Copied ${card.title}'s thread link.`);
      } catch {
        notify("Couldn't copy the link.");
      }
    },
  };
}
