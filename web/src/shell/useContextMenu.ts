import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";
import type { Menu, MenuItem } from "../menus";
import type { GameCard } from "../types";

/** A keyboard request sends its own context-menu event too; that one opens nothing. */
const KEY_ECHO_MS = 600;

export interface MenuSources {
  /** No menu opens while the add or the folder dialog is open. */
  dialogOpen: boolean;
  games: GameCard[];
  select: (id: number) => void;
  gameItems: (card: GameCard) => MenuItem[];
  /** The background menu; `inMain` says the pointer is over the list area. */
  backgroundItems: (inMain: boolean) => MenuItem[];
  writeClipboard: (text: string) => void;
}

const isEditable = (el: Element | null) =>
  el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement || (el instanceof HTMLElement && el.isContentEditable);

/** The page's own context menus in place of the web view's. */
export function useContextMenu(sources: MenuSources) {
  const [menu, setMenu] = useState<Menu | null>(null);
  // No keyboard request yet: a right-click just after the page loads opens its menu too.
  const lastKeyRequest = useRef(-Infinity);
  const now = useRef(sources);
  now.current = sources;

  useEffect(() => {
    const onMenu = (e: MouseEvent) => {
      if (e.defaultPrevented) return;
      const target = e.target instanceof Element ? e.target : null;
      if (isEditable(target) || target?.closest("[contenteditable]")) return;
      e.preventDefault();
      const s = now.current;
      if (performance.now() - lastKeyRequest.current < KEY_ECHO_MS || s.dialogOpen) return;
      const items: MenuItem[] = [];
      const selected = document.getSelection()?.toString().trim() ?? "";
      if (selected !== "") {
        items.push({ label: "Copy", hint: "Ctrl+C", onSelect: () => s.writeClipboard(selected) }, { kind: "separator" });
      }
      const owner = target?.closest("[data-game]");
      const card = owner ? s.games.find((g) => g.id === Number(owner.getAttribute("data-game"))) : undefined;
      if (card) {
        s.select(card.id);
        items.push(...s.gameItems(card));
      } else {
        items.push(...s.backgroundItems(Boolean(target?.closest(".main"))));
      }
      setMenu({ x: e.clientX, y: e.clientY, items, from: target });
    };
    document.addEventListener("contextmenu", onMenu);
    return () => document.removeEventListener("contextmenu", onMenu);
  }, []);

  /** Opens a nested panel's own menu at the pointer and keeps the page's from opening. */
  const openAt = useCallback((e: ReactMouseEvent, items: MenuItem[]) => {
    e.preventDefault();
    if (now.current.dialogOpen) return;
    setMenu({ x: e.clientX, y: e.clientY, items, from: e.target instanceof Element ? e.target : null });
  }, []);

  /** The Context Menu key or Shift+F10: the shown game's menu by its row or tile. */
  const openForKey = useCallback((card: GameCard | null) => {
    lastKeyRequest.current = performance.now();
    if (!card) return;
    const el = document.querySelector(`.tr[data-game="${card.id}"], .tile[data-game="${card.id}"]`);
    const r = el?.getBoundingClientRect();
    const x = r ? r.left + 72 : window.innerWidth / 2;
    const y = r ? r.bottom - 4 : window.innerHeight / 2;
    setMenu({ x, y, items: now.current.gameItems(card), from: el });
  }, []);

  const close = useCallback(() => setMenu(null), []);
  return { menu, openAt, openForKey, close };
}
