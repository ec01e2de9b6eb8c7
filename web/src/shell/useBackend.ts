import { useEffect, useRef } from "react";
import { api, type Unlisten } from "../api";
import { formatPlaytime } from "../format";
import { checkDoneText, type CheckView } from "../notices";
import { libraryChanges } from "./coalesce";
import type { AppInfo, DragDropEvent, GameCard, UpdateStatus } from "../types";

export interface BackendHandlers {
  notify: (text: string) => void;
  setCheck: (update: (c: CheckView) => CheckView) => void;
  /** Replaces the games shown, if the library is still shown. */
  replaceGames: (games: GameCard[]) => void;
  /** Puts a game's new card in place of its old one; false when the games shown don't have it. */
  replaceGame: (game: GameCard) => boolean;
  setUpdateStatus: (s: UpdateStatus) => void;
  showGame: (id: number) => void;
  /** Tells whether the check that just ended was started from the page, and forgets it. */
  takeUserStarted: () => boolean;
  setAppInfo: (info: AppInfo) => void;
}

/** While live: the back end's check state, update status, what's new, and its events. */
export function useBackend(live: boolean, handlers: BackendHandlers) {
  const h = useRef(handlers);
  h.current = handlers;

  useEffect(() => {
    if (!live) return;
    let ended = false;
    const subs: Promise<Unlisten>[] = [];
    api
      .checkState()
      .then((s) => !ended && h.current.setCheck((c) => ({ ...c, running: s.running, lastChecked: s.lastChecked ?? null })))
      .catch(() => {});
    // A burst of writes sends a burst of notices: read the library once at a time, and once more
    // after a read when notices came meanwhile. A change to one game comes with its card, which
    // stands in for reading every game.
    const changed = libraryChanges(
      () => api.library().then((games) => void (!ended && h.current.replaceGames(games))),
      (game: GameCard) => !ended && h.current.replaceGame(game),
    );
    subs.push(
      api.onLibraryChanged(changed),
      api.onSession((s) => h.current.notify(`Played ${s.title} for ${formatPlaytime(s.secs)}.`)),
      api.onCheckProgress((p) => h.current.setCheck((c) => ({ ...c, running: true, done: p.done, total: p.total }))),
      api.onCheckDone((d) => {
        h.current.setCheck(() => ({ running: false, done: 0, total: 0, lastChecked: d.checkedAt ? d.checkedAt : null }));
        const text = checkDoneText(d, h.current.takeUserStarted());
        if (text) h.current.notify(text);
      }),
      api.onUpdate((s) => h.current.setUpdateStatus(s)),
      api.onShowGame((id) => h.current.showGame(id)),
    );
    api
      .updateStatus()
      .then((s) => !ended && h.current.setUpdateStatus(s))
      .catch(() => {});
    api
      .whatsNew()
      .then((w) => {
        if (!ended && w?.fresh) h.current.notify(`Veskaro is now ${w.version}. What's new is in Settings.`);
      })
      .catch(() => {});
    // The home folder and the release site, as the back end knows them.
    api
      .appInfo()
      .then((info) => !ended && h.current.setAppInfo(info))
      .catch(() => {});
    return () => {
      ended = true;
      for (const sub of subs) sub.then((unlisten) => unlisten()).catch(() => {});
    };
  }, [live]);
}

/** While live: a folder dragged onto the window shows the overlay; dropping it opens the folder dialog. */
export function useFolderDrop(live: boolean, onOverlay: (shown: boolean) => void, onDrop: (path: string) => void) {
  const h = useRef({ onOverlay, onDrop });
  h.current = { onOverlay, onDrop };
  useEffect(() => {
    if (!live) return;
    const sub = api.onDragDrop((e: DragDropEvent) => {
      if (e.type === "enter") {
        if (e.paths.length > 0) h.current.onOverlay(true);
      } else if (e.type === "leave") {
        h.current.onOverlay(false);
      } else if (e.type === "drop") {
        h.current.onOverlay(false);
        if (e.paths.length > 0) h.current.onDrop(e.paths[0]);
      }
    });
    return () => {
      sub.then((unlisten) => unlisten()).catch(() => {});
    };
  }, [live]);
}
