// How much of a list row's title line its chips may take: the title keeps room for its first
// characters, and the chips show whole only in what is left, the status chip giving way first.

import { TextWidths, fontOf } from "./textWidths";

/** The characters of a title a row shows at the least, before any chip takes room. */
const TITLE_LEAST_CHARS = 12;
const ELLIPSIS = "…";
/**
 * The room after each chip (its margin) and the title's margin after the chips, as the
 * stylesheet sets them (.col-title__chip, .col-title__name).
 */
const CHIP_GAP = 3;
const TITLE_GAP = 3;
/** Spare room for the measures' rounding, so that a title measured to fit is not cut by a hair. */
const SLACK = 1;

const graphemes = new Intl.Segmenter(undefined, { granularity: "grapheme" });
/**
 * What may make one character of several code units: marks, joiners, variation selectors,
 * conjoining Hangul letters, a line end, and characters outside the basic plane (emoji too).
 */
const JOINING = /[\p{M}\u200C\u200D\uFE00-\uFE0F\u1100-\u11FF\uA960-\uA97F\uD7B0-\uD7FF\r\u{10000}-\u{10FFFF}]/u;

/**
 * The first `n` characters of `text` as a reader counts them (a letter with its marks, a
 * character outside the basic plane: one each), and whether the text goes on after them.
 */
export function leadingChars(text: string, n: number): { head: string; more: boolean } {
  // Most titles have none of those, and splitting text into characters costs far more than
  // testing for them.
  if (!JOINING.test(text)) return { head: text.slice(0, n), more: text.length > n };
  let count = 0;
  for (const { index } of graphemes.segment(text)) {
    if (count === n) return { head: text.slice(0, index), more: true };
    count++;
  }
  return { head: text, more: false };
}

type Font = "title" | "chip";
export type Measure = (text: string, font: Font) => number;

export interface ChipRooms {
  /** The least width of the line that shows the engine chip. */
  engine: number;
  /** The least width that shows the status chip as well; none for a game without one. */
  status: number | null;
}

/**
 * The line widths at which the chips show, given the title and the chips' texts. A chip's width
 * is its text's and the chip's own padding.
 */
export function chipRooms(measure: Measure, chipPadding: number, title: string, engine: string, status: string | null): ChipRooms {
  // The first characters and the ellipsis, unless the whole title is narrower than that.
  const { head, more } = leadingChars(title, TITLE_LEAST_CHARS);
  const whole = measure(title, "title");
  const least = (more ? Math.min(whole, measure(head, "title") + measure(ELLIPSIS, "title")) : whole) + SLACK;
  const chip = (text: string) => measure(text, "chip") + chipPadding + CHIP_GAP;
  const engineRoom = Math.ceil(least + TITLE_GAP + chip(engine));
  return { engine: engineRoom, status: status === null ? null : Math.ceil(engineRoom + chip(status)) };
}

let widths: { measure: Measure; chipPadding: number } | null = null;

/**
 * Tells a row's title line (as `--room-engine` and `--room-status`) the widths at which its
 * chips show. The fonts are read from the first line drawn, once.
 */
export function setChipRooms(line: HTMLElement, title: string, engine: string, status: string | null): void {
  if (!widths) {
    const name = line.querySelector(".col-title__name");
    const chip = line.querySelector(".prefix");
    if (!name || !chip) return;
    const chipStyle = getComputedStyle(chip);
    widths = {
      measure: new TextWidths<Font>({ title: fontOf(name), chip: fontOf(chip) }).measure,
      chipPadding: parseFloat(chipStyle.paddingLeft) + parseFloat(chipStyle.paddingRight),
    };
  }
  const rooms = chipRooms(widths.measure, widths.chipPadding, title, engine, status);
  line.style.setProperty("--room-engine", `${rooms.engine}px`);
  if (rooms.status === null) line.style.removeProperty("--room-status");
  else line.style.setProperty("--room-status", `${rooms.status}px`);
}
