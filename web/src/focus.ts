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

/** The parts of the page a place to put the focus is looked for in. */
const AREAS = "aside, main, nav, header";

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
  return { to: [origin], area: origin.closest(AREAS) };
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

/**
 * Gives the focus to a place near `from` when what held it goes with nothing to give it back to:
 * the heading of the part of the page `from` is in (the details pane), else the list of games,
 * else the first stop there is.
 */
export function focusNear(from: Element | null): void {
  giveFocusBack({ to: [], area: from?.isConnected ? from.closest(AREAS) : null });
}

/**
 * Leaves the search field for where the focus was before it, or, when that is gone or was
 * nowhere, for the list of games.
 */
export function leaveSearch(before: Element | null): void {
  giveFocusBack({ to: before ? [before] : [], area: null });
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
 * The details pane owed the focus on its heading: it had the focus when its game's details went,
 * or a locate was answered while its game was still coming. The next details it shows take it.
 */
let headingOwed: Element | null = null;

const HEADING = ".inspector__title";

/**
 * Moves the focus to the details pane's heading, where Enter does nothing: after a folder change
 * the button that had the focus may have become "Play" or "Mark … as played". While the pane's
 * game is still coming, its heading takes the focus as it shows.
 */
export function focusDetailsHeading(): void {
  const pane = document.querySelector(".inspector");
  const heading = pane?.querySelector<HTMLElement>(HEADING);
  if (heading) heading.focus({ preventScroll: true });
  else if (pane?.getAttribute("aria-busy") === "true") headingOwed = pane;
  else giveFocusBack({ to: [], area: pane ?? null });
}

/**
 * For a game's details as they go from `pane`: when they hold the focus (the game left the list,
 * or another was shown), the next game's heading takes it rather than the page's body.
 */
export function detailsGoing(pane: Element | null, details: Element): void {
  if (pane && details.contains(document.activeElement)) headingOwed = pane;
}

/** For a game's details as they show in `pane`: their heading takes the focus it is owed. */
export function detailsShown(pane: Element | null, details: Element): void {
  if (!pane || headingOwed !== pane) return;
  headingOwed = null;
  // What the user put the focus on meanwhile (a row, the search field) keeps it.
  const now = document.activeElement;
  if (now && now !== document.body && !pane.contains(now)) return;
  details.querySelector<HTMLElement>(HEADING)?.focus({ preventScroll: true });
}

/**
 * After the pane drew something other than a game's details: the focus it is owed goes to the
 * list or the first stop near it, unless its game is still coming.
 */
export function paneDrawn(pane: Element | null, waiting: boolean): void {
  if (headingOwed === null || waiting) return;
  const owed = headingOwed;
  headingOwed = null;
  // A pane made anew (the settings were shown in between) owes nothing.
  if (owed === pane && (!document.activeElement || document.activeElement === document.body)) giveFocusBack({ to: [], area: pane });
}
