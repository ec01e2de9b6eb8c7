import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { api } from "./api";
import { CHECK_IN_APP, makeActions, runWithNotice } from "./actions";
import { errorText } from "./format";
import { focusDetailsHeading } from "./focus";
import { afterNextFrame, usePaintedValue, whenIdle } from "./frames";
import { defaultSort, prepareLibrary, rowsOf, shownGame, type Layout, type LibraryState, type ScrollRequest, type Sort } from "./lists";
import { checkedLabel, type CheckView } from "./notices";
import { readLibrary, type FirstRead } from "./libraryRead";
import { hasHostBridge, isShowcase } from "./preview";
import type { AppInfo, GameCard, LeftBehind, UpdateStatus } from "./types";
import { PREVIEW_HOME } from "./previewCard";
import { useBackend, useFolderDrop } from "./shell/useBackend";
import { useNotice } from "./shell/useNotice";
import { usePageInput } from "./shell/usePageInput";
import { TitleBar } from "./components/TitleBar";
import { Sidebar } from "./components/Sidebar";
import { MainArea } from "./components/MainArea";
import { Inspector } from "./components/Inspector";
import { StatusBar } from "./components/StatusBar";
import { Toast } from "./components/Toast";
import { DropOverlay } from "./components/DropOverlay";
import { AddGameDialog } from "./components/AddGameDialog";
import { BinFolderDialog } from "./components/BinFolderDialog";
import { FolderDialog } from "./components/FolderDialog";
import { SettingsView } from "./components/Settings";
import { ContextMenu, ContextMenuContext } from "./components/ContextMenu";
import { useContextMenu } from "./shell/useContextMenu";
import { addedManyText, addedOneText, addedScannedText } from "./adding";
import { backgroundMenuItems, gameMenuItems } from "./menus";

const TICK_MS = 30000;
const NO_CHECK: CheckView = { running: false, done: 0, total: 0, lastChecked: null };
const EMPTY: GameCard[] = [];

/**
 * The page: its state, the start sequence, and the shell that lays out the parts. `firstRead` is
 * the library's read begun before the page was drawn; without it the page reads the library itself.
 */
export function App({ firstRead }: { firstRead?: FirstRead }) {
  const [library, setLibrary] = useState<LibraryState>(() => firstRead?.settled ?? { state: "loading" });
  const [listId, setListId] = useState("upNext");
  const [query, setQuery] = useState("");
  const [sort, setSort] = useState<Sort>(defaultSort("upNext"));
  const [layout, setLayout] = useState<Layout>("list");
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [addOpen, setAddOpen] = useState(false);
  const [folderDialog, setFolderDialog] = useState<{ open: boolean; path: string | null }>({ open: false, path: null });
  const [oldFolder, setOldFolder] = useState<LeftBehind | null>(null);
  // The old folder the user is asked about before it goes to the Trash with saves no backup holds.
  const [binAsk, setBinAsk] = useState<{ card: GameCard; left: LeftBehind } | null>(null);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [dropOverlay, setDropOverlay] = useState(false);
  const [check, setCheck] = useState<CheckView>(NO_CHECK);
  const [updateStatus, setUpdateStatus] = useState<UpdateStatus | null>(null);
  const [appInfo, setAppInfo] = useState<AppInfo | null>(null);
  const [tick, setTick] = useState(0);
  const [scrollRequest, setScrollRequest] = useState<ScrollRequest | null>(null);
  const userStarted = useRef(false);
  const searchRef = useRef<HTMLInputElement>(null);
  const { notice, notify } = useNotice();

  const showcase = useMemo(() => isShowcase(), []);
  const live = library.state === "ready" && library.source === "engine";
  const games = library.state === "ready" ? library.games : EMPTY;

  const reloadLibrary = useCallback(async () => {
    setLibrary({ state: "loading" });
    setLibrary(await readLibrary());
  }, []);

  useEffect(() => {
    if (!firstRead) void reloadLibrary();
    else if (firstRead.settled === null) void firstRead.reading.then(setLibrary);
  }, [firstRead, reloadLibrary]);

  // Redraw every 30 seconds so that texts computed from the clock stay current.
  useEffect(() => {
    const timer = setInterval(() => setTick((t) => t + 1), TICK_MS);
    return () => clearInterval(timer);
  }, []);

  const select = useCallback((id: number, block: "center" | "nearest") => {
    setSelectedId(id);
    requestAnimationFrame(() => setScrollRequest({ id, block, n: performance.now() }));
  }, []);

  useBackend(live, {
    notify,
    setCheck,
    replaceGames: (fresh) => setLibrary((lib) => (lib.state === "ready" ? { ...lib, games: fresh } : lib)),
    replaceGame: (fresh) => {
      if (!games.some((g) => g.id === fresh.id)) return false;
      setLibrary((lib) => (lib.state === "ready" ? { ...lib, games: lib.games.map((g) => (g.id === fresh.id ? fresh : g)) } : lib));
      return true;
    },
    setUpdateStatus,
    showGame: (id) => {
      setSettingsOpen(false);
      setQuery("");
      setListId("all");
      setSort(defaultSort("all"));
      select(id, "center");
    },
    takeUserStarted: () => {
      const was = userStarted.current;
      userStarted.current = false;
      return was;
    },
    setAppInfo,
  });
  // The preview's games sit in its made-up home folder.
  const home = live ? appInfo?.homeDir || null : PREVIEW_HOME;

  const folderOpen = folderDialog.open;
  const dialogOpen = addOpen || folderOpen || binAsk !== null;

  const actions = useMemo(
    () => makeActions({ live, notify, setOldFolder, onLocateAnswer: focusDetailsHeading }),
    [live, notify],
  );

  // The page never guesses that a check runs: a refused request leaves everything as it was,
  // and the back end's answer to `check_state` and its events tell when a check runs and ends.
  const checkNow = useCallback(async () => {
    if (!live) return notify(CHECK_IN_APP);
    userStarted.current = true;
    try {
      await api.checkNow();
    } catch (e) {
      userStarted.current = false;
      notify(errorText(e));
      return;
    }
    try {
      const state = await api.checkState();
      // Only "running" is taken: an answer that raced a check's events must not end it early.
      if (state.running) setCheck((c) => ({ ...c, running: true }));
    } catch {
      // The check's own events still arrive.
    }
  }, [live, notify]);

  const rows = useMemo(() => rowsOf(games, listId, query, sort), [games, listId, query, sort]);
  // Once the rows are shown, sorts and searches are readied while the page is idle.
  useEffect(() => {
    if (games.length > 0) return afterNextFrame(() => prepareLibrary(games, whenIdle));
  }, [games]);
  const shown = shownGame(rows, selectedId);

  const openAdd = useCallback(() => setAddOpen(true), []);
  const openFolder = useCallback(() => {
    setAddOpen(false);
    setFolderDialog({ open: true, path: null });
  }, []);
  const openSettings = useCallback(() => setSettingsOpen(true), []);
  const askBin = useCallback((card: GameCard, left: LeftBehind) => setBinAsk({ card, left }), []);

  const {
    menu,
    openAt: openMenuAt,
    openForKey,
    close: closeMenu,
  } = useContextMenu({
    dialogOpen,
    games,
    select: setSelectedId,
    gameItems: (card) => gameMenuItems(card, actions),
    backgroundItems: (inMain) =>
      backgroundMenuItems({
        addGame: openAdd,
        addFolder: openFolder,
        checkNow,
        checking: check.running,
        layout: inMain && !settingsOpen ? { current: layout, set: setLayout } : null,
        openSettings,
      }),
    writeClipboard: (text) => void navigator.clipboard.writeText(text).catch(() => {}),
  });

  useFolderDrop(live, setDropOverlay, (path) => {
    if (folderOpen) return;
    closeMenu();
    setAddOpen(false);
    setFolderDialog({ open: true, path });
  });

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

  /** After games came in: All games with its default sort, the search cleared. */
  const showAll = useCallback(() => {
    setQuery("");
    setListId("all");
    setSort(defaultSort("all"));
  }, []);

  /**
   * After a dialog added games: the dialog closed, All games shown, the one game added selected,
   * and the notice. The back end's "library:changed" reads the library again.
   */
  const gamesCameIn = useCallback(
    (from: "add" | "folder", text: string, addedId: number | null = null) => {
      if (from === "add") {
        setAddOpen(false);
      } else {
        setFolderDialog({ open: false, path: null });
        setSettingsOpen(false);
      }
      showAll();
      if (addedId !== null) select(addedId, "center");
      notify(text);
    },
    [showAll, select, notify],
  );
  const settingsDone = useCallback(() => {
    setSettingsOpen(false);
    showAll();
  }, [showAll]);

  usePageInput({
    searchRef,
    dialogOpen,
    settingsOpen,
    rows,
    shown,
    games,
    select,
    clearQuery: () => setQuery(""),
    openAdd,
    act: actions.act,
    openThread: actions.openThread,
    openMenu: openForKey,
  });

  const readyUpdate = updateStatus?.phase.state === "ready" ? updateStatus.phase.version : null;
  const restartToUpdate = useCallback(() => {
    void runWithNotice(notify, () => api.restartToUpdate());
  }, [notify]);

  const ready = library.state === "ready";
  // The list is what the user waits for: the inspector beside it follows once the list is drawn.
  const inspected = usePaintedValue(shown);
  const libraryView = ready ? ({ state: "ready", source: library.source } as const) : library;

  return (
    <ContextMenuContext.Provider value={openMenuAt}>
      <div className="shell" data-source={ready ? library.source : undefined}>
        <TitleBar
          query={query}
          onQuery={onQuery}
          searchRef={searchRef}
          count={ready ? games.length : null}
          onCheck={checkNow}
          onAdd={openAdd}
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
            onSettings={openSettings}
          />
          {settingsOpen ? (
            <SettingsView
              live={live}
              notify={notify}
              onDone={settingsDone}
              updateStatus={updateStatus}
              onUpdate={setUpdateStatus}
              onRestartToUpdate={restartToUpdate}
              appInfo={appInfo}
            />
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
                onAdd={openAdd}
                onAddFolder={openFolder}
                onSettings={openSettings}
                scrollRequest={scrollRequest}
                tick={tick}
              />
              <Inspector
                game={inspected}
                pending={!ready || (inspected === null && shown !== null)}
                actions={actions}
                live={live}
                notify={notify}
                home={home}
                oldFolder={oldFolder && oldFolder.id === inspected?.id ? oldFolder : null}
                onAskBin={askBin}
              />
            </>
          )}
        </div>
        <StatusBar games={ready ? games : null} source={ready ? library.source : null} showcase={showcase} />
        {addOpen && (
          <AddGameDialog
            live={live}
            onClose={() => setAddOpen(false)}
            onAdded={(r) => gamesCameIn("add", addedOneText(r), r.card.id)}
            onAddedMany={(c) => gamesCameIn("add", addedManyText(c))}
            onFolder={openFolder}
          />
        )}
        {folderOpen && (
          <FolderDialog
            live={live}
            path={folderDialog.path}
            home={home}
            onClose={() => setFolderDialog({ open: false, path: null })}
            onDone={(r) => gamesCameIn("folder", addedScannedText(r))}
          />
        )}
        {binAsk && (
          <BinFolderDialog
            card={binAsk.card}
            left={binAsk.left}
            onCancel={() => setBinAsk(null)}
            onConfirm={() => {
              setBinAsk(null);
              void actions.binOldFolder(binAsk.card);
            }}
          />
        )}
        {menu && <ContextMenu menu={menu} onClose={closeMenu} />}
        {dropOverlay && <DropOverlay />}
        <Toast notice={notice} />
      </div>
    </ContextMenuContext.Provider>
  );
}
