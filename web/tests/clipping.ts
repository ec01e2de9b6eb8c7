// Finds text the page cuts without saying so: cut with no ellipsis, or with no way to read
// the whole of it on hover; and tells how much of an element shows.

import type { Locator } from "playwright-core";

export interface CutText {
  text: string;
  why: string;
}

/** Every text inside `root` that is cut without an ellipsis, or cut with no title to hover. */
export function badlyCut(root: Locator): Promise<CutText[]> {
  return root.evaluate((top) => {
    const found: { text: string; why: string }[] = [];
    const clips = (e: Element) => getComputedStyle(e).overflowX !== "visible";
    const walker = document.createTreeWalker(top, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const text = (n.textContent ?? "").trim();
      const el = n.parentElement;
      // Text for assistive technology only is never drawn.
      if (!text || !el || el.closest(".visually-hidden")) continue;
      const range = document.createRange();
      range.selectNodeContents(n);
      const box = range.getBoundingClientRect();
      if (box.width === 0) continue;
      // The nearest box that clips this text, and whether the text runs past it.
      let clip: Element | null = el;
      while (clip && clip !== top.parentElement && !clips(clip)) clip = clip.parentElement;
      if (!clip || clip === top.parentElement) continue;
      const edge = clip.getBoundingClientRect();
      // Text wholly outside the box that clips it is hidden whole, not cut.
      if (box.right <= edge.left || box.left >= edge.right || box.bottom <= edge.top || box.top >= edge.bottom) continue;
      const cutHere = el.scrollWidth > el.clientWidth + 1 && clips(el);
      const runsPast = box.right > edge.right + 1 || box.left < edge.left - 1;
      if (!cutHere && !runsPast) continue;
      const style = getComputedStyle(el);
      if (!cutHere || style.textOverflow !== "ellipsis" || /flex|grid/.test(style.display)) {
        found.push({ text, why: "cut without an ellipsis" });
      } else if (!el.closest("[title]")) {
        found.push({ text, why: "cut with nothing to hover" });
      }
    }
    return found;
  });
}

export type Shown = "whole" | "part" | "none";

/** How much of each element shows inside the window and every box around it that clips. */
export function shownParts(targets: Locator): Promise<Shown[]> {
  return targets.evaluateAll((els) =>
    els.map((el): Shown => {
      const box = el.getBoundingClientRect();
      if (box.width === 0 || box.height === 0) return "none";
      let [left, top, right, bottom] = [box.left, box.top, box.right, box.bottom];
      const cut = (r: { left: number; top: number; right: number; bottom: number }) => {
        [left, top, right, bottom] = [Math.max(left, r.left), Math.max(top, r.top), Math.min(right, r.right), Math.min(bottom, r.bottom)];
      };
      for (let e = el.parentElement; e; e = e.parentElement) {
        const style = getComputedStyle(e);
        if (style.overflowX !== "visible" || style.overflowY !== "visible") cut(e.getBoundingClientRect());
      }
      cut({ left: 0, top: 0, right: innerWidth, bottom: innerHeight });
      if (right - left <= 0.5 || bottom - top <= 0.5) return "none";
      const whole = left <= box.left + 0.5 && top <= box.top + 0.5 && right >= box.right - 0.5 && bottom >= box.bottom - 0.5;
      return whole ? "whole" : "part";
    }),
  );
}

/** How much of one element shows; "none" when there is no such element. */
export async function shownPart(target: Locator): Promise<Shown> {
  return (await shownParts(target))[0] ?? "none";
}

export interface TitleRoom {
  text: string;
  /** The element's width, and its text's whole width. */
  shown: number;
  whole: number;
  /** The width its first characters take, with the ellipsis after them when the text goes on. */
  least: number;
}

/**
 * The widths each text element gives its text and what its first `n` characters (as a reader
 * counts them) need, measured in the element itself, so that wide and right-to-left text counts as drawn.
 */
export function firstCharsRoom(targets: Locator, n: number): Promise<TitleRoom[]> {
  return targets.evaluateAll(
    (els, n) =>
      els.map((el) => {
        const text = el.textContent ?? "";
        const chars = [...new Intl.Segmenter(undefined, { granularity: "grapheme" }).segment(text)];
        const more = chars.length > n;
        const range = document.createRange();
        range.setStart(el.firstChild!, 0);
        range.setEnd(el.firstChild!, more ? chars[n].index : text.length);
        const ellipsis = document.createElement("span");
        ellipsis.textContent = "…";
        ellipsis.style.font = getComputedStyle(el).font;
        document.body.append(ellipsis);
        const least = range.getBoundingClientRect().width + (more ? ellipsis.getBoundingClientRect().width : 0);
        ellipsis.remove();
        return { text, shown: el.clientWidth, whole: el.scrollWidth, least };
      }),
    n,
  );
}

/**
 * Whether the last `chars` characters of an element's text are drawn inside the element, the
 * window and every box around it that clips: none hidden by an ellipsis or scrolled out of view.
 */
export function endShown(target: Locator, chars: number): Promise<boolean> {
  return target.evaluate((el, n) => {
    const nodes: Text[] = [];
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (let t = walker.nextNode(); t; t = walker.nextNode()) nodes.push(t as Text);
    const places = nodes.flatMap((node) => Array.from({ length: node.data.length }, (_, i) => ({ node, i })));
    const clips = [el, ...(function* () {
      for (let e = el.parentElement; e; e = e.parentElement) {
        const s = getComputedStyle(e);
        if (s.overflowX !== "visible" || s.overflowY !== "visible") yield e;
      }
    })()].map((e) => e.getBoundingClientRect());
    clips.push(new DOMRect(0, 0, innerWidth, innerHeight));
    return places.slice(-n).every(({ node, i }) => {
      const range = document.createRange();
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const r = range.getBoundingClientRect();
      return r.width > 0 && clips.every((c) => r.left >= c.left - 0.5 && r.right <= c.right + 0.5 && r.top >= c.top - 0.5 && r.bottom <= c.bottom + 0.5);
    });
  }, chars);
}

/**
 * The text an element draws: all of it, or, where it is cut with an ellipsis, the characters
 * drawn whole before the ellipsis and the ellipsis.
 */
export function drawnText(targets: Locator): Promise<string[]> {
  return targets.evaluateAll((els) =>
    els.map((el) => {
      const text = el.textContent ?? "";
      if (el.scrollWidth <= el.clientWidth) return text;
      const node = el.firstChild as Text;
      const probe = document.createElement("span");
      probe.textContent = "…";
      probe.style.font = getComputedStyle(el).font;
      document.body.append(probe);
      const room = el.getBoundingClientRect().right - probe.getBoundingClientRect().width;
      probe.remove();
      let shown = "";
      for (let i = 0; i < text.length; i++) {
        const range = document.createRange();
        range.setStart(node, i);
        range.setEnd(node, i + 1);
        if (range.getBoundingClientRect().right > room + 0.5) break;
        shown += text[i];
      }
      return shown + "…";
    }),
  );
}

/** Whether a version as drawn ("…" where it is cut) could be read as a part of another version. */
export function readsAsPartOf(shown: string, version: string): boolean {
  const m = /^(…?)(.*?)(…?)$/.exec(shown)!;
  const [lead, text, trail] = [m[1] !== "", m[2], m[3] !== ""];
  if (lead && trail) return version.includes(text);
  if (lead) return version.endsWith(text);
  if (trail) return version.startsWith(text);
  return false;
}
