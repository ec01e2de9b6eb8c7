// The generated cover picture drawn as a bitmap. A canvas holding one image draws far faster
// than the score of SVG elements the scene is made of, or than an SVG document per image: each
// game's picture is drawn once for each size it shows at (and, when captioned, for the colour
// scheme of its caption), kept, and copied into every canvas that shows it.
import { coverScene, SCENE_H, SCENE_W } from "../scene";
import { RecentlyUsed } from "./recentlyUsed";

export interface CaptionStyle {
  font: string;
  fill: string;
}

const MAX_KEPT = 600;
const kept = new RecentlyUsed<string, HTMLCanvasElement>();
let captionStyle: CaptionStyle | null = null;

/** The caption's look, read from the page's style once per colour scheme. */
function currentCaptionStyle(): CaptionStyle {
  if (!captionStyle) {
    const root = getComputedStyle(document.documentElement);
    captionStyle = { font: root.getPropertyValue("--font-ui").trim(), fill: root.getPropertyValue("--paper").trim() };
  }
  return captionStyle;
}

if (typeof window !== "undefined" && typeof window.matchMedia === "function") {
  window.matchMedia("(prefers-color-scheme: light)").addEventListener?.("change", () => (captionStyle = null));
}

const CAPTION_X = 16;

/**
 * The caption as it fits in `width`: whole, or cut at a character and ended with an ellipsis,
 * like every other cut text on the page, rather than sliced off at the picture's edge.
 */
export function fitCaption(g: Pick<CanvasRenderingContext2D, "measureText">, text: string, width: number): string {
  if (g.measureText(text).width <= width) return text;
  const chars = Array.from(text);
  let lo = 0;
  let hi = chars.length;
  // The longest start that still fits with the ellipsis after it.
  while (lo < hi) {
    const mid = Math.ceil((lo + hi) / 2);
    if (g.measureText(chars.slice(0, mid).join("").trimEnd() + "…").width <= width) lo = mid;
    else hi = mid - 1;
  }
  return chars.slice(0, lo).join("").trimEnd() + "…";
}

/**
 * Draws the scene over the width × height box at (x, y) as the SVG's "xMidYMid slice" would,
 * nothing outside the box.
 */
export function drawScene(
  g: CanvasRenderingContext2D,
  id: number,
  title: string | null,
  box: { x: number; y: number; width: number; height: number },
) {
  const { x, y, width, height } = box;
  const s = coverScene(id);
  const scale = Math.max(width / SCENE_W, height / SCENE_H);
  g.save();
  g.beginPath();
  g.rect(x, y, width, height);
  g.clip();
  g.setTransform(scale, 0, 0, scale, x + (width - SCENE_W * scale) / 2, y + (height - SCENE_H * scale) / 2);
  g.fillStyle = s.sky;
  g.fillRect(0, 0, SCENE_W, SCENE_H);
  g.globalAlpha = 0.55;
  g.fillStyle = s.starColor;
  for (const star of s.stars) {
    if (star.r * scale < 1) {
      // Under a pixel across, a square of the same area covers the same pixels as the disc,
      // at a fraction of the cost to draw.
      const side = star.r * Math.sqrt(Math.PI);
      g.fillRect(star.x - side / 2, star.y - side / 2, side, side);
      continue;
    }
    g.beginPath();
    g.arc(star.x, star.y, star.r, 0, 2 * Math.PI);
    g.fill();
  }
  g.globalAlpha = 1;
  g.fillStyle = s.moon.color;
  g.beginPath();
  g.arc(s.moon.x, s.moon.y, s.moon.r, 0, 2 * Math.PI);
  g.fill();
  for (const ridge of s.ridges) {
    g.fillStyle = ridge.color;
    g.fill(new Path2D(ridge.d));
  }
  if (title !== null) {
    const style = currentCaptionStyle();
    g.globalAlpha = 0.92;
    g.font = `700 16px ${style.font}`;
    g.fillStyle = style.fill;
    g.fillText(fitCaption(g, title, SCENE_W - 2 * CAPTION_X), CAPTION_X, 164);
  }
  g.restore();
}

/** The kept picture of a game at a bitmap size, drawn the first time it is asked for. */
export function coverArt(id: number, title: string | null, width: number, height: number): HTMLCanvasElement {
  const style = title === null ? null : currentCaptionStyle();
  const key = style ? `${id} ${width}x${height}\n${style.font}\n${style.fill}\n${title}` : `${id} ${width}x${height}`;
  let art = kept.use(key);
  if (!art) {
    art = document.createElement("canvas");
    art.width = width;
    art.height = height;
    const g = art.getContext("2d");
    if (g) drawScene(g, id, title, { x: 0, y: 0, width, height });
    if (kept.size >= MAX_KEPT) kept.dropOldest();
    kept.keep(key, art);
  }
  return art;
}

// One observer for every cover canvas: it reports each canvas's size in device pixels once
// layout has run, before the frame is painted, so nothing reads the layout while rendering.
const painters = new WeakMap<Element, (width: number, height: number) => void>();
let observer: ResizeObserver | null = null;

function deviceSize(entry: ResizeObserverEntry): [number, number] {
  const box = entry.devicePixelContentBoxSize?.[0];
  if (box) return [box.inlineSize, box.blockSize];
  const ratio = window.devicePixelRatio || 1;
  return [Math.round(entry.contentRect.width * ratio), Math.round(entry.contentRect.height * ratio)];
}

/** Paints the canvas with `paint` now and whenever its size changes; answers the stop. */
export function observeCanvas(canvas: HTMLCanvasElement, paint: (width: number, height: number) => void): () => void {
  observer ??= new ResizeObserver((entries) => {
    for (const entry of entries) {
      const [width, height] = deviceSize(entry);
      if (width > 0 && height > 0) painters.get(entry.target)?.(width, height);
    }
  });
  painters.set(canvas, paint);
  try {
    observer.observe(canvas, { box: "device-pixel-content-box" });
  } catch {
    observer.observe(canvas);
  }
  return () => {
    observer?.unobserve(canvas);
    painters.delete(canvas);
  };
}
