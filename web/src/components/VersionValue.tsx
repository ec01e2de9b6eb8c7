import { useLayoutEffect, useRef, useState } from "react";
import { fitVersion } from "../versionCut";

/**
 * A version on one line of the element around it, which, where it doesn't fit beside `other`
 * (the version it is told from), keeps what tells it apart, as a list row's update does. Its
 * whole stays what assistive technology reads; the hover text is the element's own.
 */
export function VersionValue({ version, other }: { version: string; other: string }) {
  const text = useRef<HTMLSpanElement>(null);
  const probe = useRef<HTMLSpanElement>(null);
  const [shown, setShown] = useState(version);

  useLayoutEffect(() => {
    const box = text.current?.parentElement;
    const measure = probe.current;
    if (!box || !measure) return;
    const place = () => {
      const style = getComputedStyle(box);
      const room = box.getBoundingClientRect().width - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      // A box not laid out (a hidden pane) keeps what it shows until it is.
      if (room <= 0) return;
      const fits = (form: string) => {
        measure.textContent = form;
        return measure.getBoundingClientRect().width <= room;
      };
      const form = fitVersion(version, other, fits);
      measure.textContent = "";
      setShown(form);
    };
    place();
    const watch = new ResizeObserver(place);
    watch.observe(box);
    return () => watch.disconnect();
  }, [version, other]);

  return (
    <>
      {shown === version ? (
        <span ref={text}>{version}</span>
      ) : (
        <>
          <span ref={text} aria-hidden="true">
            {shown}
          </span>
          <span className="visually-hidden">{version}</span>
        </>
      )}
      <span ref={probe} className="fit-probe" aria-hidden="true" />
    </>
  );
}
