// Putting work off until the page has shown what the user is waiting for.
import { useEffect, useState } from "react";

/** Runs `work` once the next frame has been painted; answers the cancel. */
export function afterNextFrame(work: () => void): () => void {
  let timer = 0;
  const frame = requestAnimationFrame(() => (timer = window.setTimeout(work, 0)));
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}

/** Runs `work` once the page has nothing more pressing to do, after the next frame at least. */
export function whenIdle(work: () => void): () => void {
  if (typeof window.requestIdleCallback === "function") {
    const handle = window.requestIdleCallback(work, { timeout: 200 });
    return () => window.cancelIdleCallback(handle);
  }
  // WebKitGTK has no idle callbacks.
  return afterNextFrame(work);
}

/**
 * `value` as it was when the page last painted: a change shows here once a frame with the rest
 * of the page's change in it has been painted.
 */
export function usePaintedValue<T>(value: T): T {
  const [painted, setPainted] = useState(value);
  useEffect(() => {
    if (!Object.is(painted, value)) return afterNextFrame(() => setPainted(() => value));
  }, [value, painted]);
  return painted;
}
