import { useEffect, useRef, type RefObject } from "react";
import { flushSync } from "react-dom";
import { leaveSearch } from "../focus";
import { isBlockedKey, servedByHost } from "../keys";
import { keyStep, stepSelection } from "../lists";
import type { GameCard } from "../types";

const isTextField = (el: Element | null) =>
  el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement || el instanceof HTMLSelectElement;

export interface PageInput {
  searchRef: RefObject<HTMLInputElement | null>;
  dialogOpen: boolean;
  settingsOpen: boolean;
  rows: GameCard[];
  shown: GameCard | null;
  games: GameCard[];
  select: (id: number, block: "center" | "nearest") => void;
  clearQuery: () => void;
  openAdd: () => void;
  act: (card: GameCard) => void;
  openThread: (card: GameCard) => void;
  /** A keyboard request for the shown game's menu (none when no game is shown). */
  openMenu: (card: GameCard | null) => void;
}

/** The keys and mouse buttons the whole page answers to. */
export function usePageInput(input: PageInput) {
  // Listeners are installed once and read the page's current state from here.
  const now = useRef(input);
  now.current = input;

  const focusSearch = () => {
    const field = now.current.searchRef.current;
    field?.focus();
    field?.select();
  };

  // What had the focus before the search field, which Escape there gives it back to.
  const beforeSearch = useRef<Element | null>(null);
  useEffect(() => {
    const onFocusIn = (e: FocusEvent) => {
      if (e.target === now.current.searchRef.current) beforeSearch.current = e.relatedTarget instanceof Element ? e.relatedTarget : null;
    };
    document.addEventListener("focusin", onFocusIn);
    return () => document.removeEventListener("focusin", onFocusIn);
  }, []);

  // Keys the web view must not act on; Ctrl+F finds in the library instead.
  useEffect(() => {
    const inHost = servedByHost();
    const onKey = (e: KeyboardEvent) => {
      if (!isBlockedKey(e, inHost)) return;
      e.preventDefault();
      const ctrlF = (e.ctrlKey || e.metaKey) && !e.altKey && e.key.toLowerCase() === "f";
      if (ctrlF && !now.current.dialogOpen) focusSearch();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  // Shortcuts, resting while a dialog is open.
  const { dialogOpen } = input;
  useEffect(() => {
    if (dialogOpen) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented) return;
      const page = now.current;
      const active = document.activeElement;
      const inSearch = active !== null && active === page.searchRef.current;
      if (isTextField(active) && !inSearch) return;
      const ctrl = e.ctrlKey || e.metaKey;
      const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
      if ((ctrl && key === "k") || (key === "/" && !inSearch && !ctrl && !e.altKey)) {
        e.preventDefault();
        return focusSearch();
      }
      if (ctrl && key === "n" && !e.shiftKey && !e.altKey) {
        e.preventDefault();
        return page.openAdd();
      }
      if (page.settingsOpen) return;
      if ((key === "ContextMenu" || (key === "F10" && e.shiftKey)) && !inSearch) {
        e.preventDefault();
        page.openMenu(page.shown);
        return;
      }
      if (key === "Escape" && inSearch) {
        // The list comes back whole before the focus goes to it.
        flushSync(page.clearQuery);
        leaveSearch(beforeSearch.current);
        return;
      }
      if (key === "ArrowDown" || key === "ArrowUp") {
        if (page.rows.length === 0) return;
        e.preventDefault();
        const id = stepSelection(page.rows, page.shown?.id ?? null, key === "ArrowDown" ? 1 : -1);
        if (id !== null) page.select(id, "nearest");
        return;
      }
      // The list's own keys, while it has the focus: the ends and a page at a time.
      const list = active?.closest<HTMLElement>("[data-page-step]");
      const jump = list ? keyStep(key, Number(list.dataset.pageStep)) : null;
      if (jump !== null && !e.ctrlKey && !e.altKey && !e.metaKey) {
        if (page.rows.length === 0) return;
        e.preventDefault();
        const id = stepSelection(page.rows, page.shown?.id ?? null, jump);
        if (id !== null) page.select(id, "nearest");
        return;
      }
      // A focused button takes Enter itself; in the details pane, which has its own buttons,
      // Enter does nothing else.
      const own = active instanceof HTMLButtonElement || active?.closest(".inspector");
      if (key === "Enter" && !inSearch && page.shown && !own) {
        e.preventDefault();
        page.act(page.shown);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [dialogOpen]);

  // Mouse: a middle click opens a game's thread; no auto-scroll; back and forward never navigate.
  useEffect(() => {
    const onAux = (e: MouseEvent) => {
      if (e.button !== 1) return;
      const el = e.target instanceof Element ? e.target.closest("[data-game]") : null;
      if (!el) return;
      const id = Number(el.getAttribute("data-game"));
      const card = now.current.games.find((g) => g.id === id);
      if (!card) return;
      e.preventDefault();
      now.current.openThread(card);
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
  }, []);

  return { focusSearch };
}
