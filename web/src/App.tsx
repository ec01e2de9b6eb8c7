import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { api, type Unlisten } from "./api";
import { CHECK_IN_APP, makeActions, runWithNotice } from "./actions";
import { errorText, formatPlaytime } from "./format";
import { defaultSort, rowsOf, shownGame, stepSelection, type LibrarySource, type Sort } from "./lists";
import { checkDoneText, checkedLabel, type CheckView } from "./notices";
import { hasHostBridge, isShowcase, loadLibrary } from "./preview";
import { isBlockedKey, servedByHost } from "./keys";
import type { GameCard, OldFolder, UpdateStatus } from "./types";
import { TitleBar } from "./components/TitleBar";
import { Sidebar } from "./components/Sidebar";
import { MainArea, type ScrollRequest } from "./components/MainArea";
import { Inspector } from "./components/Inspector";
import { StatusBar } from "./components/StatusBar";
import { Toast } from "./components/Toast";
import { DropOverlay } from "./components/DropOverlay";
import { PendingDialog, PendingSettings } from "./components/Pending";

export type LibraryState =
  | { state: "loading" }
  | { state: "ready"; source: LibrarySource; games: GameCard[] }
  | { state: "failed"; message: string };

export type Layout = "list" | "grid";

interface ToastState {
  id: number;
  text: string;
}

const TOAST_MS = 3200;
const TICK_MS = 30000;
const NO_CHECK: CheckView = { running: false, done: 0, total: 0, lastChecked: null };

const isTextField = (el: Element | null) =>
  el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement || el instanceof HTMLSelectElement;

export function App() {
  const [library, setLibrary] = useState<LibraryState>({ state: "loading" });
  const [listId, setListId] = useState("upNext");
  const [query, setQuery] = useState("");
  const [sort, setSort] = useState<Sort>(defaultSort("upNext"));
  const [layout, setLayout] = useState<Layout>("list");
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [toast, setToast] = useState<ToastState | null>(null);
  const [addOpen, setAddOpen] = useState(false);
  const [folderDialog, setFolderDialog] = useState<{ open: boolean; path: string | null }>({ open: false, path: null });
  const [oldFolder, setOldFolder] = useState<{ id: number; folder: OldFolder } | null>(null);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [dropOverlay, setDropOverlay] = useState(false);
  const [check, setCheck] = useState<CheckView>(NO_CHECK);
  const [updateStatus, setUpdateStatus] = useState<UpdateStatus | null>(null);
  const [, setTick] = useState(0);
  const [scrollReq, setScrollReq] = useState<ScrollRequest | null>(null);
  const userStarted = useRef(false);
  const searchRef = useRef<HTMLInputElement>(null);

  const showcase = useMemo(() => isShowcase(), []);
  const live = library.state === "ready" && library.source === "engine";
  const games = library.state === "ready" ? library.games : EMPTY;

  // Notices: one at a time; a newer one replaces the one showing and restarts the clock.
  const lastToastId = useRef(0);
  const notify = useCallback((text: string) => {
    const id = Math.max(Date.now(), lastToastId.current + 1);
    lastToastId.current = id;
    setToast({ id, text });
  }, []);
  useEffect(() => {
    if (!toast) return;
    const timer = setTimeout(() => setToast((t) => (t?.id === toast.id ? null : t)), TOAST_MS);
    return () => clearTimeout(timer);
  }, [toast]);

  const reloadLibrary = useCallback(async () => {
    setLibrary({ state: "loading" });
    try {
      const { source, games } = await loadLibrary();
      setLibrary({ state: "ready", source, games });
    } catch (reason) {
      setLibrary({ state: "failed", message: errorText(reason) });
    }
  }, []);

  useEffect(() => {
    void reloadLibrary();
  }, [reloadLibrary]);

  // While live: the back end's state and events.
  useEffect(() => {
    if (!live) return;
    let ended = false;
    const subs: Promise<Unlisten>[] = [];
    api
      .checkState()
      .then((s) => !ended && setCheck((c) => ({ ...c, running: s.running, lastChecked: s.lastChecked ?? null })))
      .catch(() => {});
    subs.push(
      api.onLibraryChanged(() => {
        api
          .library()
          .then((fresh) => setLibrary((lib) => (lib.state === "ready" ? { ...lib, games: fresh } : lib)))
          .catch(() => {});
      }),
      api.onSession((s) => notify(`Played ${s.title} for ${formatPlaytime(s.secs)}.`)),
      api.onCheckProgress((p) => setCheck((c) => ({ ...c, running: true, done: p.done, total: p.total }))),
      api.onCheckDone((d) => {
        setCheck({ running: false, done: 0, total: 0, lastChecked: d.checkedAt ? d.checkedAt : null });
        const wasUser = userStarted.current;
        userStarted.current = false;
        const text = checkDoneText(d, wasUser);
        if (text) notify(text);
      }),
      api.onUpdate((s) => setUpdateStatus(s)),
      api.onShowGame((id) => {
        setSettingsOpen(false);
        setQuery("");
        setListId("all");
        setSort(defaultSort("all"));
        setSelectedId(id);
        requestAnimationFrame(() => setScrollReq({ id, block: "center", n: Date.now() }));
      }),
    );
    api
      .updateStatus()
      .then((s) => !ended && setUpdateStatus(s))
      .catch(() => {});
    api
      .whatsNew()
      .then((w) => {
        if (!ended && w?.fresh) notify(`Veskaro is now ${w.version}. What's new is in Settings.`);
      })
      .catch(() => {});
    return () => {
      ended = true;
      for (const sub of subs) sub.then((unlisten) => unlisten()).catch(() => {});
    };
  }, [live, notify]);

  // Redraw every 30 seconds so relative times stay current.
  useEffect(() => {
    const timer = setInterval(() => setTick((t) => t + 1), TICK_MS);
    return () => clearInterval(timer);
  }, []);

  const actions = useMemo(() => makeActions({ live, notify, setOldFolder }), [live, notify]);

  const checkNow = useCallback(() => {
    if (!live) return notify(CHECK_IN_APP);
    setCheck((c) => ({ ...c, running: true }));
    userStarted.current = true;
    void runWithNotice(notify, () => api.checkNow());
  }, [live, notify]);

  const rows = useMemo(() => rowsOf(games, listId, query, sort), [games, listId, query, sort]);
  const shown = shownGame(rows, selectedId);

  const chooseList = useCallback((id: string) => {
    setSettingsOpen(false);
    setListId(id);
    setSort(defaultSort(id));
    setQuery("");
  }, []);

  const onQuery = useCallback((q: string) => {
    setQuery(q);
    if (q !== "") setSettingsOpen(false);
  }, []);

  const focusSearch = useCallback(() => {
    searchRef.current?.focus();
    searchRef.current?.select();
  }, []);

  const dialogOpen = addOpen || folderDialog.open;

  // Keys the web view must not act on; Ctrl+F finds in the library instead.
  const latest = useRef({ dialogOpen });
  latest.current = { dialogOpen };
  useEffect(() => {
    const inHost = servedByHost();
    const onKey = (e: KeyboardEvent) => {
      if (!isBlockedKey(e, inHost)) return;
      e.preventDefault();
      if ((e.ctrlKey || e.metaKey) && !e.altKey && e.key.toLowerCase() === "f" && !latest.current.dialogOpen) {
        focusSearch();
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [focusSearch]);

  // Shortcuts, off while a dialog is open.
  const nav = useRef({ rows, shown, settingsOpen, actions });
  nav.current = { rows, shown, settingsOpen, actions };
  useEffect(() => {
    if (dialogOpen) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented) return;
      const active = document.activeElement;
      const inSearch = active !== null && active === searchRef.current;
      if (isTextField(active) && !inSearch) return;
      const ctrl = e.ctrlKey || e.metaKey;
      const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
      if ((ctrl && key === "k") || (key === "/" && !inSearch && !ctrl && !e.altKey)) {
        e.preventDefault();
        return focusSearch();
      }
      if (ctrl && key === "n" && !e.shiftKey && !e.altKey) {
        e.preventDefault();
        return setAddOpen(true);
      }
      const { rows, shown, settingsOpen, actions } = nav.current;
      if (settingsOpen) return;
      if (key === "Escape" && inSearch) {
        setQuery("");
        searchRef.current?.blur();
        return;
      }
      if (key === "ArrowDown" || key === "ArrowUp") {
        if (rows.length === 0) return;
        e.preventDefault();
        const id = stepSelection(rows, shown?.id ?? null, key === "ArrowDown" ? 1 : -1);
        if (id !== null) {
          setSelectedId(id);
          setScrollReq({ id, block: "nearest", n: Date.now() });
        }
        return;
      }
      if (key === "Enter" && !inSearch && shown && !(active instanceof HTMLButtonElement)) {
        e.preventDefault();
        actions.act(shown);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [dialogOpen, focusSearch]);

  // Mouse: middle-click opens a game's thread; no auto-scroll; back and forward never navigate.
  const gamesRef = useRef(games);
  gamesRef.current = games;
  useEffect(() => {
    const onAux = (e: MouseEvent) => {
      if (e.button !== 1) return;
      const el = (e.target as Element | null)?.closest?.("[data-game]");
      if (!el) return;
      const id = Number(el.getAttribute("data-game"));
      const card = gamesRef.current.find((g) => g.id === id);
      if (card) {
        e.preventDefault();
        actions.openThread(card);
      }
    };
    const onDown = (e: MouseEvent) => {
      if (e.button === 1) e.preventDefault();
    };
    const onUp = (e: MouseEvent) => {
      if (e.button === 3 || e.button === 4) e.preventDefault();
    };
    document.addEventListener("auxclick", onAux);
    document.addEventListener("mousedown", onDown);
    document.addEventListener("mouseup", onUp);
    return () => {
      document.removeEventListener("auxclick", onAux);
      document.removeEventListener("mousedown", onDown);
      document.removeEventListener("mouseup", onUp);
    };
  }, [actions]);

  // Dropping a folder onto the window opens the folder dialog on it.
  const folderOpenRef = useRef(folderDialog.open);
  folderOpenRef.current = folderDialog.open;
  useEffect(() => {
    if (!live) return;
    const sub = api.onDragDrop((e) => {
      if (e.type === "enter") {
        if (e.paths.length > 0) setDropOverlay(true);
      } else if (e.type === "leave") {
        setDropOverlay(false);
      } else if (e.type === "drop") {
        setDropOverlay(false);
        if (e.paths.length === 0 || folderOpenRef.current) return;
        setAddOpen(false);
        setFolderDialog({ open: true, path: e.paths[0] });
      }
    });
    return () => {
      sub.then((unlisten) => unlisten()).catch(() => {});
    };
  }, [live]);

  const readyUpdate = updateStatus?.phase.state === "ready" ? updateStatus.phase.version : null;
  const restartToUpdate = useCallback(() => {
    void runWithNotice(notify, () => api.restartToUpdate());
  }, [notify]);

  const libraryView =
    library.state === "ready" ? ({ state: "ready", source: library.source } as const) : library;

  return (
    <div className="shell" data-source={library.state === "ready" ? library.source : undefined}>
      <TitleBar
        query={query}
        onQuery={onQuery}
        searchRef={searchRef}
        count={library.state === "ready" ? games.length : null}
        onCheck={checkNow}
        onAdd={() => setAddOpen(true)}
        checking={check.running}
        checkedLabel={checkedLabel(libraryView, check, showcase)}
        readyUpdate={readyUpdate}
        onRestartToUpdate={restartToUpdate}
        hostWindow={hasHostBridge()}
      />
      <div className={settingsOpen ? "panes panes--settings" : "panes"}>
        <Sidebar
          games={games}
          listId={settingsOpen ? null : listId}
          settingsOpen={settingsOpen}
          onList={chooseList}
          onSettings={() => setSettingsOpen(true)}
        />
        {settingsOpen ? (
          <PendingSettings onClose={() => setSettingsOpen(false)} />
        ) : (
          <>
            <MainArea
              library={library}
              rows={rows}
              listId={listId}
              query={query}
              sort={sort}
              onSort={setSort}
              layout={layout}
              onLayout={setLayout}
              shownId={shown?.id ?? null}
              onSelect={setSelectedId}
              onAct={actions.act}
              onRetry={reloadLibrary}
              onAdd={() => setAddOpen(true)}
              onAddFolder={() => setFolderDialog({ open: true, path: null })}
              onSettings={() => setSettingsOpen(true)}
              scrollRequest={scrollReq}
            />
            <Inspector game={shown} actions={actions} oldFolder={oldFolder && oldFolder.id === shown?.id ? oldFolder.folder : null} />
          </>
        )}
      </div>
      <StatusBar games={library.state === "ready" ? games : null} source={library.state === "ready" ? library.source : null} showcase={showcase} />
      {addOpen && <PendingDialog title="Add a game" onClose={() => setAddOpen(false)} />}
      {folderDialog.open && (
        <PendingDialog
          title="Add a folder of games"
          detail={folderDialog.path}
          onClose={() => setFolderDialog({ open: false, path: null })}
        />
      )}
      {dropOverlay && <DropOverlay />}
      {toast && <Toast key={toast.id} text={toast.text} />}
    </div>
  );
}

const EMPTY: GameCard[] = [];
