// Finds text the page cuts without saying so: cut with no ellipsis, or with no way to read
// the whole of it on hover.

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
