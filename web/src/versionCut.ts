// How a version is cut where it doesn't fit whole. Beside another version (an update's two
// sides) what tells them apart is where they first differ: the part they share goes first, with
// an ellipsis in its place, so "Ep. 12 Part 1 → Ep. 12 Part 2" reads "…Part 1 → …Part 2". No
// cut side may read as a part of the other version, as "v0.1…" would of "v0.14.2.1".

import { cutMiddle, graphemes } from "./format";

const ELLIPSIS = "…";

const chars = (text: string) => Array.from(graphemes.segment(text), (g) => g.segment);
const isWordChar = (c: string | undefined) => c !== undefined && /[\p{L}\p{N}]/u.test(c);

/** The characters of a cut side that show at the least: a short side whole. */
const LEAST_CHARS = 4;
/** The words before the first difference that a cut form may keep: "…Part 1", "…12 Part 1". */
const CONTEXT_WORDS = 2;

/**
 * Whether `shown` (a cut form: "…" in place of what is left out at either end) reads as a part
 * of `version`: "v0.1…" of "v0.14.2", "…1" of "Ep. 11", "…2…" of "Ep. 12 Part 1". A form
 * without an ellipsis is a whole version and never does.
 */
export function readsAsPartOf(shown: string, version: string): boolean {
  const lead = shown.startsWith(ELLIPSIS);
  const trail = shown.length > (lead ? 1 : 0) && shown.endsWith(ELLIPSIS);
  const text = shown.slice(lead ? 1 : 0, trail ? -1 : undefined);
  if (lead && trail) return version.includes(text);
  if (lead) return version.endsWith(text);
  if (trail) return version.startsWith(text);
  return false;
}

/**
 * Where `version` starts to differ from `other`, at the start of a word (a run of letters and
 * digits), and the starts of the words before it, nearest first. Both versions share everything
 * before the first, so the same places hold in either.
 */
export function differingStart(version: string, other: string): { start: number; words: number[] } {
  let d = 0;
  while (d < version.length && d < other.length && version[d] === other[d]) d++;
  let start = d;
  while (start > 0 && isWordChar(version[start - 1])) start--;
  const words: number[] = [];
  for (let i = start - 1; i > 0; i--) if (isWordChar(version[i]) && !isWordChar(version[i - 1])) words.push(i);
  return { start, words };
}

/** `version` from `at` on, with an ellipsis for what goes before; the whole of it from 0. */
const from = (version: string, at: number) => (at === 0 ? version : ELLIPSIS + version.slice(at).trimStart());

/**
 * The forms of `version` that tell it from `other`, widest first: the whole, then from each word
 * before the first difference on (the nearest few), then from the difference on. A form that
 * would read as a part of `other` is left out; the whole always stays.
 */
function distinctForms(version: string, other: string): string[] {
  const { start, words } = differingStart(version, other);
  if (start >= version.length) return [version];
  const starts = [...words.slice(0, CONTEXT_WORDS).reverse(), start];
  const forms = [version, ...starts.map((at) => from(version, at))];
  return forms.filter((f, i) => i === 0 || (f !== forms[i - 1] && !readsAsPartOf(f, other)));
}

/**
 * The narrowest form of `version` beside `other` as cut at its end: from the first difference
 * on, as few characters as keep it apart from `other` (all of a short one), and an ellipsis.
 * The whole version when no such cut keeps it apart. `least` is "chars" for at least four
 * characters, or "word" for at least the first word that differs, where room is shorter still.
 */
export function leastForm(version: string, other: string | null, least: "chars" | "word" = "chars"): string {
  const { head, rest } = endCut(version, other);
  let fewest = Math.min(LEAST_CHARS, rest.length);
  if (least === "word") for (fewest = 1; fewest < rest.length && isWordChar(rest[fewest]) && isWordChar(rest[fewest - 1]); ) fewest++;
  for (let n = fewest; n <= rest.length; n++) {
    // A cut after a word reads better than one after a full stop or a space: "…14.2…", not "…14.2.…".
    if (n < rest.length && n > 1 && !isWordChar(rest[n - 1])) continue;
    const form = head + rest.slice(0, n).join("") + (n < rest.length ? ELLIPSIS : "");
    if (other === null || !readsAsPartOf(form, other)) return form;
  }
  return version;
}

/** What a cut of `version` keeps: an ellipsis for all before its first difference with `other` (none from its start), then its characters from there. */
function endCut(version: string, other: string | null): { head: string; rest: string[] } {
  const start = other === null ? 0 : differingStart(version, other).start;
  return { head: start === 0 ? "" : ELLIPSIS, rest: chars(version.slice(start).trimStart()) };
}

/**
 * The widest form of `version` that `fits` takes: whole, else as `distinctForms` beside
 * `other`, else cut at its end from its first difference on, down to `leastForm`; alone, cut in
 * its middle, keeping its start and its end. The least form when nothing fits.
 */
export function fitVersion(version: string, other: string | null, fits: (text: string) => boolean): string {
  if (other === null) return cutMiddle(version, fits);
  const found = distinctForms(version, other).find(fits);
  if (found !== undefined) return found;
  // A button's label keeps its words whole before its version keeps more than what differs.
  const least = leastForm(version, other, "word");
  if (least === version) return version;
  const { head, rest } = endCut(version, other);
  const cut = (n: number) => head + rest.slice(0, n).join("") + ELLIPSIS;
  // The longest cut that fits, found by halving: a cut keeping more is never narrower.
  const leastChars = least.endsWith(ELLIPSIS) ? chars(least).length - head.length - 1 : rest.length;
  if (leastChars >= rest.length || !fits(cut(leastChars))) return least;
  let [lo, hi] = [leastChars, rest.length - 1];
  while (lo < hi) {
    const mid = Math.ceil((lo + hi) / 2);
    if (fits(cut(mid))) lo = mid;
    else hi = mid - 1;
  }
  while (lo > leastChars && !isWordChar(rest[lo - 1])) lo--;
  return cut(lo);
}

export interface UpdateForm {
  installed: string;
  latest: string;
}

/**
 * An update's two sides in the forms it may show, widest first: whole, then each side from the
 * same word on (a side whose form would read as a part of the other stays whole). Past the last
 * the sides are cut at their ends, down to their `leastForm`s.
 */
export function updateForms(installed: string, latest: string): UpdateForm[] {
  const { start, words } = differingStart(installed, latest);
  const starts = [0, ...words.slice(0, CONTEXT_WORDS).reverse(), start];
  const forms: UpdateForm[] = [];
  for (const at of starts) {
    const side = (version: string, other: string) => {
      const f = from(version, Math.min(at, version.length));
      return f === ELLIPSIS || readsAsPartOf(f, other) ? version : f;
    };
    const form = { installed: side(installed, latest), latest: side(latest, installed) };
    const last = forms[forms.length - 1];
    if (!last || last.installed !== form.installed || last.latest !== form.latest) forms.push(form);
  }
  return forms;
}

/** Characters drawn about twice as wide as a letter of the monospace font. */
const WIDE = /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Hangul}\u3000-\u303f\uff01-\uff60]/u;

/** A side's width in letters of the monospace font, near enough to tell which side is wider. */
const letters = (text: string) => chars(text).reduce((n, c) => n + (WIDE.test(c) ? 2 : 1), 0);

/**
 * The cuts of a side at its end, widest first: after a letter or digit (a cut after a space or a
 * full stop reads worse, "…13.0 …"), never one that reads as a part of `other`.
 */
function endCuts(side: string, other: string): string[] {
  const head = side.startsWith(ELLIPSIS) ? ELLIPSIS : "";
  const rest = chars(side.slice(head.length));
  const cuts: string[] = [];
  for (let n = rest.length - 1; n >= 1; n--) {
    if (!isWordChar(rest[n - 1])) continue;
    const form = head + rest.slice(0, n).join("") + ELLIPSIS;
    if (!readsAsPartOf(form, other)) cuts.push(form);
  }
  return cuts;
}

/** Two sides cut in turn from the given forms down, the wider first: each form narrower than the one before. */
function cutInTurn(installed: string[], latest: string[]): UpdateForm[] {
  const forms: UpdateForm[] = [];
  let [i, j] = [0, 0];
  for (;;) {
    forms.push({ installed: installed[i], latest: latest[j] });
    const [moreOld, moreNew] = [i + 1 < installed.length, j + 1 < latest.length];
    if (!moreOld && !moreNew) return forms;
    if (moreOld && (!moreNew || letters(installed[i]) >= letters(latest[j]))) i++;
    else j++;
  }
}

/**
 * Where a side may start past the word it shares with the other: at the word after the
 * difference, when the difference falls between words ("…Elite → …Fix" of "v0.5.2 Elite" and
 * "v0.5.2 Elite Fix"). None when it would read as a part of the other.
 */
function pastShared(version: string, other: string): string | null {
  let d = 0;
  while (d < version.length && d < other.length && version[d] === other[d]) d++;
  while (d < version.length && /\s/u.test(version[d])) d++;
  if (d >= version.length || d <= differingStart(version, other).start || isWordChar(version[d - 1])) return null;
  const form = ELLIPSIS + version.slice(d);
  return readsAsPartOf(form, other) ? null : form;
}

/**
 * Every form a list row may show of an update, widest first: `updateForms`; then, where the
 * difference falls between words, the side that goes on from past the word they share ("…Elite
 * → …Fix"); then the sides cut at their ends in turn, the wider first. Each cut side ends with
 * "…" as written, so a form that fits shows whole, and every form is narrower than the one before.
 */
export function rowForms(installed: string, latest: string): UpdateForm[] {
  const forms = updateForms(installed, latest);
  const last = forms[forms.length - 1];
  const [old, now] = [pastShared(installed, latest) ?? last.installed, pastShared(latest, installed) ?? last.latest];
  const cut = cutInTurn([old, ...endCuts(old, latest)], [now, ...endCuts(now, installed)]);
  return [...forms, ...cut.filter((f) => f.installed !== last.installed || f.latest !== last.latest)];
}
