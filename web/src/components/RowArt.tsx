import { useLayoutEffect, useRef } from "react";
import { whenIdle } from "../frames";
import type { GameCard } from "../types";
import { atlasFor, type ArtAtlas } from "./artAtlas";

interface Props {
  rows: readonly GameCard[];
  /** The rows in view: [start, end). */
  start: number;
  end: number;
  rowHeight: number;
  /** The cover's size in CSS pixels, as the stylesheet sets it (.cover--row). */
  coverWidth: number;
  coverHeight: number;
}

const CORNER = 2;

/** The atlas of the row pictures, whose size is the cover's in device pixels. */
export function rowArtAtlas(coverWidth: number, coverHeight: number): ArtAtlas {
  const ratio = window.devicePixelRatio || 1;
  return atlasFor(Math.round(coverWidth * ratio), Math.round(coverHeight * ratio));
}

/**
 * The generated pictures of the rows in view, drawn into one canvas laid over the column of
 * covers: one canvas for the whole list instead of one per row. Rows with a cover of their own
 * leave their place empty; a cover that fails to load is drawn by its row.
 */
export function RowArt({ rows, start, end, rowHeight, coverWidth, coverHeight }: Props) {
  const ref = useRef<HTMLCanvasElement>(null);
  const ratio = window.devicePixelRatio || 1;
  const height = Math.round((end - start) * rowHeight * ratio);
  // Only what is drawn: the games in view that have no cover, by place.
  let drawn = "";
  for (let i = start; i < end; i++) drawn += rows[i].cover === null ? `${rows[i].id},` : "-,";

  const drawnOnce = useRef(false);
  useLayoutEffect(() => {
    const paint = () => {
      const canvas = ref.current;
      const g = canvas?.getContext("2d");
      if (!canvas || !g) return;
      const atlas = rowArtAtlas(coverWidth, coverHeight);
      const { width: w, height: h } = atlas;
      if (canvas.width !== w) canvas.width = w;
      if (canvas.height !== height) canvas.height = height;
      g.clearRect(0, 0, w, height);
      // Every missing picture is drawn into the atlas before any is copied out: copying from a
      // canvas takes a snapshot of it, and drawing into it again after that copies it whole.
      const slots = [];
      for (let i = start; i < end; i++) slots.push(rows[i].cover === null ? atlas.slot(rows[i].id) : null);
      const inset = (rowHeight - coverHeight) / 2;
      slots.forEach((slot, k) => {
        if (!slot) return;
        const y = Math.round((k * rowHeight + inset) * ratio);
        g.save();
        g.beginPath();
        g.roundRect(0, y, w, h, CORNER * ratio);
        g.clip();
        g.drawImage(slot.source, slot.x, slot.y, w, h, 0, y, w, h);
        g.restore();
      });
    };
    // A new table shows its rows first and their pictures once the page is idle: the first
    // pictures cost the engine a good part of the first list's frame. From then on, the rows
    // and their pictures change in the same frame.
    if (drawnOnce.current) return paint();
    drawnOnce.current = true;
    return whenIdle(paint);
    // `drawn` stands for the rows' pictures in view.
  }, [drawn, start, height, ratio, rowHeight, coverWidth, coverHeight]);

  return (
    <canvas
      ref={ref}
      className="row-art"
      aria-hidden="true"
      style={{ top: start * rowHeight, width: coverWidth, height: (end - start) * rowHeight }}
    />
  );
}
