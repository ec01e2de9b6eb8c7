// The context menus' items and the rules for moving through them and placing them.

import type { GameActions } from "./actions";
import { labelText, versionLabel, type VersionLabel } from "./inspect";
import type { IconName } from "./lists";
import { primaryActionOf } from "./lists";
import type { GameCard } from "./types";

export interface MenuAction {
  kind?: "item";
  label: string;
  onSelect: () => void;
  icon?: IconName;
  hint?: string;
  disabled?: boolean;
  danger?: boolean;
  /** Set on radio items: whether this one is the chosen one. */
  checked?: boolean;
  /** Asked before the item runs: the first selection shows this text instead. */
  confirm?: string;
  /** The label with the version it names apart, which gives way first where the menu can't hold it. */
  fit?: VersionLabel;
}

export type MenuItem =
  | MenuAction
  | { kind: "separator" }
  | { kind: "rating"; value: number; onRate: (n: number) => void }
  | { kind: "title"; label: string };

export interface Menu {
  x: number;
  y: number;
  items: MenuItem[];
  /** What the menu is about (a row, the details pane, a save): the focus goes near it when nothing had it before. */
  from?: Element | null;
}

export const isAction = (item: MenuItem): item is MenuAction => item.kind === undefined || item.kind === "item";

export const isSelectable = (item: MenuItem): item is MenuAction => isAction(item) && !item.disabled;

const SEPARATOR: MenuItem = { kind: "separator" };

/** An item's label that names a version: `other` is the version it is told from, the one on disk or the latest. */
const naming = (before: string, version: string, other: string | null, after = "") => {
  const fit = versionLabel(before, version, other, after);
  return { label: labelText(fit), fit };
};

/**
 * The next selectable item from `active` in direction `step`, wrapping at the ends;
 * with no active item Down starts at the first and Up at the last. With nothing
 * selectable the active item stays.
 */
export function stepActive(items: MenuItem[], active: number | null, step: 1 | -1): number | null {
  const n = items.length;
  const start = active ?? (step === 1 ? -1 : n);
  for (let i = 1; i <= n; i++) {
    const at = (((start + step * i) % n) + n) % n;
    if (isSelectable(items[at])) return at;
  }
  return active;
}

export function edgeActive(items: MenuItem[], last: boolean): number | null {
  const order = items.map((_, i) => i);
  if (last) order.reverse();
  return order.find((i) => isSelectable(items[i])) ?? null;
}

const EDGE = 4;

/** Where a menu of this size goes so that it stays inside the window. */
export function placeMenu(x: number, y: number, w: number, h: number, winW: number, winH: number) {
  const left = x + w > winW - EDGE ? Math.max(EDGE, x - w) : x;
  const top = y + h > winH - EDGE ? Math.max(EDGE, winH - h - EDGE) : y;
  return { left, top };
}

export function gameMenuItems(card: GameCard, actions: GameActions): MenuItem[] {
  const s = card.standing;
  const primary = primaryActionOf(card);
  const items: MenuItem[] = [{ kind: "title", label: card.title }];
  switch (primary.kind) {
    case "running":
      items.push({ label: "Playing now", icon: "play", disabled: true, onSelect: () => {} });
      break;
    case "play": {
      const label = s.kind === "newToPlay" || s.kind === "caughtUp" ? naming("Play ", s.version, null) : { label: "Play" };
      items.push({ ...label, icon: "play", hint: "Enter", onSelect: () => actions.act(card) });
      break;
    }
    case "locate":
      items.push({ label: "Locate its folder…", icon: "folder", hint: "Enter", onSelect: () => void actions.locate(card) });
      break;
    case "get": {
      const label =
        s.kind === "updateAvailable"
          ? naming("Get ", s.latest, s.installed, " on F95zone")
          : naming("Download ", card.latestVersion, null, " on F95zone");
      items.push({ ...label, icon: "download", hint: "Enter", onSelect: () => actions.act(card) });
      break;
    }
  }
  if (s.kind === "updateAvailable" && card.folder && !card.running) {
    const label = naming("Play ", s.installed, s.latest, ", the one you have");
    items.push({ ...label, icon: "play", onSelect: () => actions.play(card) });
  }
  items.push({
    label: "Open thread on F95zone",
    icon: "external",
    hint: "Middle-click",
    onSelect: () => actions.openThread(card),
  });
  if (card.folder) items.push({ label: "Open folder", icon: "folder", onSelect: () => actions.openFolder(card) });

  const more: MenuItem[] = [];
  if (s.kind === "updateAvailable" && card.folder) {
    more.push({ ...naming("Unpacked ", s.latest, s.installed, "? Choose its folder…"), onSelect: () => void actions.locateUpdate(card) });
  }
  if (s.kind === "newToPlay") {
    more.push({ ...naming("Mark ", s.version, null, " as played"), icon: "check", onSelect: () => actions.markPlayed(card) });
  }
  if (s.kind === "updateAvailable") {
    more.push({ ...naming("I've installed ", s.latest, s.installed), icon: "check", onSelect: () => actions.markInstalled(card) });
  }
  if (s.kind === "notInstalled") {
    more.push({ ...naming("I've installed ", card.latestVersion, null), icon: "check", onSelect: () => actions.markInstalled(card) });
  }
  if (s.kind !== "notInstalled" && !card.running) {
    more.push({ label: "Mark as not installed", onSelect: () => actions.markNotInstalled(card) });
  }
  if (card.folder && !card.running) more.push({ label: "Change its folder…", onSelect: () => void actions.locate(card) });
  if (more.length > 0) items.push(SEPARATOR, ...more);

  items.push(
    SEPARATOR,
    { kind: "rating", value: card.rating, onRate: (n) => actions.setRating(card, n) },
    SEPARATOR,
    { label: "Copy thread link", onSelect: () => void actions.copyLink(card) },
    {
      label: "Remove from library",
      danger: true,
      disabled: card.running,
      confirm: "Remove it? Click again",
      onSelect: () => actions.remove(card),
    },
  );
  return items;
}

export interface BackgroundOps {
  addGame: () => void;
  addFolder: () => void;
  checkNow: () => void;
  checking: boolean;
  /** The layout switch, offered only over the list area with Settings closed. */
  layout: { current: "list" | "grid"; set: (l: "list" | "grid") => void } | null;
  openSettings: () => void;
}

export function backgroundMenuItems(ops: BackgroundOps): MenuItem[] {
  const items: MenuItem[] = [
    { label: "Add game…", icon: "plus", hint: "Ctrl+N", onSelect: ops.addGame },
    { label: "Add a folder of games…", icon: "folder", onSelect: ops.addFolder },
    ops.checking
      ? { label: "Checking F95zone…", icon: "refresh", disabled: true, onSelect: () => {} }
      : { label: "Check F95zone for updates", icon: "refresh", onSelect: ops.checkNow },
  ];
  const layout = ops.layout;
  if (layout) {
    items.push(
      SEPARATOR,
      { label: "View as a list", checked: layout.current === "list", onSelect: () => layout.set("list") },
      { label: "View as covers", checked: layout.current === "grid", onSelect: () => layout.set("grid") },
    );
  }
  items.push(SEPARATOR, { label: "Settings", icon: "settings", onSelect: ops.openSettings });
  return items;
}
