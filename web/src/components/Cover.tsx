import { memo, useLayoutEffect, useRef, useState } from "react";
import { coverArt, observeCanvas } from "./coverArt";

interface Props {
  id: number;
  title: string;
  url: string | null;
  className?: string;
  /** Whether the generated picture carries the title (rows are too small for it). */
  caption?: boolean;
}

/** A 16:9 cover; the generated scene stands in when there is none or it fails to load. */
export const Cover = memo(function Cover({ id, title, url, className, caption = true }: Props) {
  const [failed, setFailed] = useState(false);
  return (
    <div className={className ? `cover ${className}` : "cover"}>
      {url && !failed ? (
        <img src={url} alt={title} loading="lazy" decoding="async" draggable={false} onError={() => setFailed(true)} />
      ) : (
        <SceneCanvas id={id} title={title} caption={caption} />
      )}
    </div>
  );
});

/** The game's generated picture, copied from the kept drawing at the canvas's own size. */
function SceneCanvas({ id, title, caption }: { id: number; title: string; caption: boolean }) {
  const ref = useRef<HTMLCanvasElement>(null);
  useLayoutEffect(() => {
    const canvas = ref.current;
    if (!canvas) return;
    return observeCanvas(canvas, (width, height) => {
      if (canvas.width !== width) canvas.width = width;
      if (canvas.height !== height) canvas.height = height;
      const g = canvas.getContext("2d");
      if (!g) return;
      g.clearRect(0, 0, width, height);
      g.drawImage(coverArt(id, caption ? title : null, width, height), 0, 0);
    });
  }, [id, title, caption]);
  return <canvas ref={ref} className="cover__scene" role="img" aria-label={title} />;
}
