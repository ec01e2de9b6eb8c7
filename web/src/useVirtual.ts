import { useCallback, useLayoutEffect, useState, type RefObject } from "react";
import { flushSync } from "react-dom";

/** Tracks a scroll container's size and position so long lists draw only what shows. */
export function useViewport(ref: RefObject<HTMLElement | null>) {
  const [view, setView] = useState({ top: 0, height: 800, width: 800 });
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    // The rows for a new position or size are drawn before the browser shows the frame;
    // left to a later render, fast scrolling shows an empty band for a moment.
    const read = () =>
      setView((v) =>
        v.height === el.clientHeight && v.width === el.clientWidth && v.top === el.scrollTop
          ? v
          : { top: el.scrollTop, height: el.clientHeight, width: el.clientWidth },
      );
    const measure = () => flushSync(read);
    read();
    const ro = new ResizeObserver(measure);
    ro.observe(el);
    el.addEventListener("scroll", measure, { passive: true });
    return () => {
      ro.disconnect();
      el.removeEventListener("scroll", measure);
    };
  }, [ref]);
  return view;
}

/** The first and last index (exclusive) of fixed-height rows in view, with some spare. */
export function visibleRange(top: number, height: number, rowHeight: number, count: number, spare = 6) {
  const start = Math.max(0, Math.floor(top / rowHeight) - spare);
  const end = Math.min(count, Math.ceil((top + height) / rowHeight) + spare);
  return { start, end };
}

/** Scrolls a container so that the band [y, y + h) shows: centred, or by the least movement. */
export function useScrollTo(ref: RefObject<HTMLElement | null>) {
  return useCallback(
    (y: number, h: number, block: "center" | "nearest", inset = 0) => {
      const el = ref.current;
      if (!el) return;
      if (block === "center") {
        el.scrollTop = y + h / 2 - (el.clientHeight + inset) / 2;
        return;
      }
      if (y - inset < el.scrollTop) el.scrollTop = y - inset;
      else if (y + h > el.scrollTop + el.clientHeight) el.scrollTop = y + h - el.clientHeight;
    },
    [ref],
  );
}
