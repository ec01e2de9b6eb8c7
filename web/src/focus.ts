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

/** Gives the focus back to `el` when it is still in the page and can take it; whether it took it. */
export function returnFocus(el: Element | null | undefined): boolean {
  if (!(el instanceof HTMLElement) || el === document.body || !el.isConnected) return false;
  el.focus({ preventScroll: true });
  return document.activeElement === el;
}

/**
 * Where a dialog gives the focus back when it closes: the elements to try, best first, and the
 * part of the page (details pane, list, sidebar...) they were in, for when none is left.
 */
export interface FocusReturn {
  to: Element[];
  area: Element | null;
}

/** The focus returns of the dialogs now open, by their element. */
const openDialogs = new WeakMap<Element, FocusReturn>();

export function setDialogReturn(dialog: Element, back: FocusReturn | null): void {
  if (back) openDialogs.set(dialog, back);
  else openDialogs.delete(dialog);
}

/**
 * Where a dialog opening now should give the focus back: what has it, or had it before an open
 * menu. When that is inside another dialog, which goes as this one opens, the focus goes on to
 * where that dialog would have given it.
 */
export function dialogReturn(): FocusReturn {
  const origin = focusOrigin();
  if (!origin || origin === document.body) return { to: [], area: null };
  const outer = origin.closest('[role="dialog"]');
  const further = outer ? openDialogs.get(outer) : undefined;
  if (further) return { to: [origin, ...further.to], area: further.area };
  return { to: [origin], area: origin.closest("aside, main, nav, header") };
}

/**
 * Gives the focus back after a dialog, never leaving it on the page's body: to the first of `to`
 * still in the page; else to the heading of the area it was in, the list of games, or the first
 * stop of that area, of the main area or of the page.
 */
export function giveFocusBack({ to, area }: FocusReturn): void {
  if (to.some(returnFocus)) return;
  const inArea = area?.isConnected ? area : null;
  const main = document.querySelector("main");
  const places = [
    inArea?.querySelector('h1[tabindex="-1"], h2[tabindex="-1"]'),
    document.querySelector('[aria-label="Games"][tabindex="0"]'),
    inArea && tabStops(inArea)[0],
    main && tabStops(main)[0],
    tabStops(document.body)[0],
  ];
  places.some(returnFocus);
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
