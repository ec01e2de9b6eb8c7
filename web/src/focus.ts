// Where the keyboard focus goes when a menu or a dialog opens and closes: held inside a modal
// dialog, and given back to what had it before.

const FOCUSABLE =
  'a[href], button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled), [tabindex]:not([tabindex="-1"])';

/** The elements inside `root` that Tab visits, in order. */
export function tabStops(root: Element): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((el) => el.tabIndex >= 0 && el.getClientRects().length > 0);
}

/** An open menu's element and the element that had the focus before it. */
let openMenu: { menu: Element; opener: Element | null } | null = null;

export function setMenuOpener(menu: Element | null, opener: Element | null): void {
  openMenu = menu ? { menu, opener } : null;
}

/**
 * The element the focus should return to later: what has it now, or, while it is in an open
 * menu, what had it before the menu opened (the menu goes as its item's dialog opens).
 */
export function focusOrigin(): Element | null {
  const active = document.activeElement;
  if (openMenu && active && openMenu.menu.contains(active)) return openMenu.opener;
  return active;
}

/** Gives the focus back to `el` when it is still in the page and can take it. */
export function returnFocus(el: Element | null): void {
  if (el instanceof HTMLElement && el !== document.body && el.isConnected) el.focus({ preventScroll: true });
}

/** Keeps Tab and Shift+Tab within `root`: from its last stop to its first and back. */
export function holdTab(e: KeyboardEvent, root: HTMLElement): void {
  const stops = tabStops(root);
  const active = document.activeElement;
  if (stops.length === 0) {
    e.preventDefault();
    root.focus();
    return;
  }
  const first = stops[0];
  const last = stops[stops.length - 1];
  const inside = active !== null && root.contains(active);
  if (!inside || (e.shiftKey && (active === first || active === root)) || (!e.shiftKey && active === last)) {
    e.preventDefault();
    (e.shiftKey ? last : first).focus();
  }
}

/**
 * Moves the focus to the details pane's heading, where Enter does nothing: after a folder change
 * the button that had the focus may have become "Play" or "Mark … as played". With no game shown
 * the focus just leaves what had it.
 */
export function focusDetailsHeading(): void {
  const heading = document.querySelector<HTMLElement>(".inspector__title");
  if (heading) heading.focus({ preventScroll: true });
  else if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
}
