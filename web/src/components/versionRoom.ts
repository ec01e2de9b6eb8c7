// Which of an update's forms a list row shows: the widest its column holds, as the window's
// width changes, with nothing redrawn. Each form shows only between the width it needs and the
// width the form before it needs; the last, narrowest one below that, its sides cut at their ends.

import { leastForm, type UpdateForm } from "../versionCut";
import { TextWidths, fontOf } from "./textWidths";

type Side = "installed" | "latest";
export type Measure = (text: string, side: Side) => number;

/** Spare room for the measures' rounding, so that a form measured to fit is not cut by a hair. */
const SLACK = 1;

export interface FormRooms {
  /** The least width of the cell that shows each form whole; the last form's is 0. */
  rooms: number[];
  /** The least width of each side of the last form, cut at its end. */
  least: Record<Side, number>;
}

/** `between` is what stands between the sides: the arrow and the gaps beside it. */
export function formRooms(measure: Measure, between: number, installed: string, latest: string, forms: UpdateForm[]): FormRooms {
  const rooms = forms.map((f, i) =>
    i === forms.length - 1 ? 0 : Math.ceil(measure(f.installed, "installed") + between + measure(f.latest, "latest") + SLACK),
  );
  return {
    rooms,
    least: {
      installed: Math.ceil(measure(leastForm(installed, latest), "installed")),
      latest: Math.ceil(measure(leastForm(latest, installed), "latest")),
    },
  };
}

let widths: { measure: Measure; between: number } | null = null;

/**
 * Tells a row's version cell the widths between which each of its forms shows (`--lo`, `--hi`)
 * and how far the last form's sides may be cut (`--least`). The fonts are read from the first
 * cell drawn, once.
 */
export function setVersionRooms(cell: HTMLElement, installed: string, latest: string, forms: UpdateForm[]): void {
  const els = [...cell.querySelectorAll<HTMLElement>(".v-form")];
  if (els.length !== forms.length) return;
  let read = widths;
  if (!read) {
    const [old, arrow, now] = [".v-old", ".v-arrow", ".v-new"].map((s) => els[0].querySelector(s));
    if (!old || !arrow || !now) return;
    const arrowWidth = arrow.getBoundingClientRect().width;
    read = {
      measure: new TextWidths<Side>({ installed: fontOf(old), latest: fontOf(now) }).measure,
      between: arrowWidth + 2 * parseFloat(getComputedStyle(els[0]).columnGap),
    };
    // A cell not laid out yet (a hidden list) draws its arrow 0 px wide: this one makes do, and a
    // later cell reads the gap again rather than every row keeping one too small.
    if (arrowWidth > 0) widths = read;
  }
  const { rooms, least } = formRooms(read.measure, read.between, installed, latest, forms);
  els.forEach((el, i) => {
    el.style.setProperty("--lo", `${rooms[i]}px`);
    if (i > 0) el.style.setProperty("--hi", `${rooms[i - 1]}px`);
  });
  const last = els[els.length - 1];
  last.querySelector<HTMLElement>(".v-old")?.style.setProperty("--least", `${least.installed}px`);
  last.querySelector<HTMLElement>(".v-new")?.style.setProperty("--least", `${least.latest}px`);
}
