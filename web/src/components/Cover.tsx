import { memo, useLayoutEffect, useRef, useState } from "react";
import { coverArt, observeCanvas } from "./coverArt";

interface Props {
  id: number;
  title: string;
  url: string | null;
  className?: string;
  /** Whether the generated picture carries the title (rows are too small for it). */
  caption?: boolean;
  /** The cover's width in CSS pixels where the caller knows it; else it is observed. */
  width?: number;
  /** False where the caller draws the generated picture over this place itself (the table). */
  scene?: boolean;
}

/** A 16:9 cover; the generated scene stands in when there is none or it fails to load. */
export const Cover = memo(function Cover({ id, title, url, className, caption = true, width, scene = true }: Props) {
  // The failed address, not a flag: a row shows another game after a sort or a search, and that
  // game's own cover must still be tried.
  const [failedUrl, setFailedUrl] = useState<string | null>(null);
  const cls = className ? `cover ${className}` : "cover";
  if (!url && !scene) return <div className={cls} role="img" aria-label={title} />;
  return (
    <div className={cls}>
      {url && url !== failedUrl ? (
        <img src={url} alt={title} loading="lazy" decoding="async" draggable={false} onError={() => setFailedUrl(url)} />
      ) : (
        <SceneCanvas id={id} title={title} caption={caption} width={width} />
      )}
    </div>
  );
});

/**
 * The game's generated picture, copied from the kept drawing at the canvas's own size in device
 * pixels: computed from the width where it is known (rows and tiles, so a canvas is drawn once
 * and never resized), else reported by a resize observer once layout has run (the inspector).
 */
function SceneCanvas({ id, title, caption, width }: { id: number; title: string; caption: boolean; width?: number }) {
  const ref = useRef<HTMLCanvasElement>(null);
  const ratio = window.devicePixelRatio || 1;
  const known = width === undefined ? null : { w: Math.round(width * ratio), h: Math.round(((width * 9) / 16) * ratio) };
  useLayoutEffect(() => {
    const canvas = ref.current;
    if (!canvas) return;
    const paint = (w: number, h: number) => {
      if (canvas.width !== w) canvas.width = w;
      if (canvas.height !== h) canvas.height = h;
      const g = canvas.getContext("2d");
      if (!g) return;
      g.clearRect(0, 0, w, h);
      g.drawImage(coverArt(id, caption ? title : null, w, h), 0, 0);
    };
    if (known) {
      paint(known.w, known.h);
      return;
    }
    return observeCanvas(canvas, paint);
  }, [id, title, caption, known?.w, known?.h]);
  return <canvas ref={ref} className="cover__scene" width={known?.w} height={known?.h} role="img" aria-label={title} />;
}
