import { useLayoutEffect, useRef, useState } from "react";
import { fitPath, shortPath } from "../format";

/**
 * A folder, whole wherever its line as drawn holds it; where it does not, the middle goes and
 * the end, the folder's own name, stays. The whole path shows on hover.
 */
export function FolderPath({ path, home }: { path: string; home: string | null }) {
  const ref = useRef<HTMLSpanElement>(null);
  const probe = useRef<HTMLSpanElement>(null);
  const [text, setText] = useState(() => shortPath(path, home));

  useLayoutEffect(() => {
    const line = ref.current?.parentElement;
    const measure = probe.current;
    if (!line || !measure) return;
    const fit = () => {
      const room = line.clientWidth;
      const fits = (t: string) => {
        measure.textContent = t;
        return measure.getBoundingClientRect().width <= room + 0.5;
      };
      setText(fitPath(path, home, fits));
      measure.textContent = "";
    };
    fit();
    const watch = new ResizeObserver(fit);
    watch.observe(line);
    return () => watch.disconnect();
  }, [path, home]);

  // A path reads left to right, whatever the direction of the names in it.
  return (
    <>
      <span ref={ref} className="facts__path" title={path} dir="ltr">
        {text}
      </span>
      <span ref={probe} className="facts__path-probe" aria-hidden="true" />
    </>
  );
}
