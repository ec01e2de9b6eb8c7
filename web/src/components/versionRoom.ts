// Which of an update's forms a list row shows: the widest its column holds, as the window's
// width changes, with nothing redrawn. Each form shows only between the width it needs and the
// width the narrowest form before it needs; the last, narrowest one below that too, its sides
// then cut by the stylesheet.

/** Spare room for the measures' rounding, so that a form measured to fit is not cut by a hair. */
const SLACK = 1;

export interface FormRoom {
  /** The least width of the cell that shows the form whole; the last form's is 0. */
  lo: number;
  /** The width from which a form before it shows instead. */
  hi: number | null;
}

/**
 * The widths between which each form shows, from each form's width as drawn. A form no narrower
 * than one before it never shows: its `lo` is at least its `hi`.
 */
export function formRooms(widths: number[]): FormRoom[] {
  let hi: number | null = null;
  return widths.map((w, i) => {
    const room: FormRoom = { lo: i === widths.length - 1 ? 0 : Math.ceil(w + SLACK), hi };
    if (hi === null || room.lo < hi) hi = room.lo;
    return room;
  });
}

/** A form's width as laid out: from its old side's left edge to its new side's right edge, the arrow and gaps between. */
function drawnWidth(form: Element): number | null {
  const [old, now] = [form.querySelector(".v-old"), form.querySelector(".v-new")];
  if (!old || !now || old.getClientRects().length === 0) return null;
  return now.getBoundingClientRect().right - old.getBoundingClientRect().left;
}

const shown = new Set<HTMLElement>();
const waiting = new Set<HTMLElement>();
let flushing = false;
/** Cells in a list not laid out yet (hidden), measured once they are. */
let unseen: ResizeObserver | null = null;

/**
 * Measures the cells waiting, all at once so that the page is laid out once for them, and
 * tells each form the widths between which it shows (`--lo`, `--hi`). The widths come from the
 * text as the page draws it, in the fonts it has: a measure of its own could differ.
 */
function flush() {
  flushing = false;
  const cells = [...waiting].filter((c) => c.isConnected);
  waiting.clear();
  const read = cells.map((cell) => [...cell.querySelectorAll<HTMLElement>(".v-form")].map(drawnWidth));
  cells.forEach((cell, i) => {
    const widths = read[i];
    if (widths.some((w) => w === null)) {
      watchUnseen(cell);
      return;
    }
    const forms = cell.querySelectorAll<HTMLElement>(".v-form");
    formRooms(widths as number[]).forEach(({ lo, hi }, j) => {
      forms[j].style.setProperty("--lo", `${lo}px`);
      if (hi === null) forms[j].style.removeProperty("--hi");
      else forms[j].style.setProperty("--hi", `${hi}px`);
    });
  });
}

function watchUnseen(cell: HTMLElement) {
  unseen ??= new ResizeObserver((entries) => {
    for (const { target, contentRect } of entries) {
      if (contentRect.width === 0) continue;
      unseen!.unobserve(target);
      measureLater(target as HTMLElement);
    }
  });
  unseen.observe(cell);
}

function measureLater(cell: HTMLElement) {
  waiting.add(cell);
  if (flushing) return;
  flushing = true;
  // After every cell of this commit is drawn, before the page is painted.
  queueMicrotask(flush);
}

let watchingFonts = false;

/**
 * Has a row's version cell measured, now and whenever a font loads, until the returned
 * function forgets it.
 */
export function watchVersionRooms(cell: HTMLElement): () => void {
  if (!watchingFonts && typeof document !== "undefined" && document.fonts) {
    watchingFonts = true;
    // A font that loads after a cell was measured draws its texts at other widths.
    document.fonts.addEventListener("loadingdone", () => shown.forEach(measureLater));
  }
  shown.add(cell);
  measureLater(cell);
  return () => {
    shown.delete(cell);
    waiting.delete(cell);
    unseen?.unobserve(cell);
  };
}
