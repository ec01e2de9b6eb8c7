import { useCallback, useLayoutEffect, useState, type RefObject } from "react";
import { flushSync } from "react-dom";

/**
 * Tracks a scroll container's size and position so long lists draw only what shows. Nothing is
 * read from the layout while the list renders or commits: that would force the engine to lay out
 * the whole page before its first paint. A resize observer reports the size once layout has run
 * anyway (first when it starts observing); until then the window's size stands in, less the
 * `outside` height the caller knows is never the container's.
 *
 * With `keepTaller`, a container found shorter than assumed keeps the taller view: the window's
 * height is more than any list's, and a few rows drawn below the fold cost far less than drawing
 * the list a second time before its first frame. Scrolling takes the real height again.
 * Without `widthMatters`, a change of width alone draws nothing anew.
 */
export function useViewport(
  ref: RefObject<HTMLElement | null>,
  { keepTaller = false, outside = 0, widthMatters = true } = {},
) {
  const [view, setView] = useState(() => ({
    top: 0,
    height: (typeof window === "undefined" ? 800 : window.innerHeight) - outside,
    width: typeof window === "undefined" ? 800 : window.innerWidth,
  }));
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const measure = () => {
      const next = { top: el.scrollTop, height: el.clientHeight, width: el.clientWidth };
      // Applied before the frame is painted, so no frame shows the list drawn for the old size.
      flushSync(() =>
        setView((v) => {
          const height = keepTaller ? Math.max(v.height, next.height) : next.height;
          const width = widthMatters ? next.width : v.width;
          return v.height === height && v.width === width && v.top === next.top ? v : { ...next, height, width };
        }),
      );
      return next.top;
    };
    // Drawn for its size, the list may scroll to keep a row in view: the rows there show in the same frame.
    const ro = new ResizeObserver(() => {
      if (measure() !== el.scrollTop) measure();
    });
    ro.observe(el);
    // The rows for a new position are drawn before the browser shows the frame; left to a later
    // render, fast scrolling or key-repeat shows an empty band for a moment.
    const onScroll = () =>
      flushSync(() => setView((v) => (v.top === el.scrollTop ? v : { top: el.scrollTop, height: el.clientHeight, width: el.clientWidth })));
    el.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      ro.disconnect();
      el.removeEventListener("scroll", onScroll);
    };
  }, [ref, keepTaller, widthMatters]);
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
