// Long work cut into slices, so that the page answers input between them.

/** Loop steps between the points where work done in slices may pause. */
export const STEPS_BETWEEN_PAUSES = 4096;

/** About how long a slice runs before it lets the page go on. */
const SLICE_MS = 8;

/**
 * Runs `steps` a slice at a time, each slice run by `later`: one step at least, then more for
 * about `sliceMs`. Stops for good at the first slice that finds `wanted()` false; calls `done`
 * once the steps ran out.
 */
export function runInSlices(
  steps: Iterator<unknown>,
  later: (slice: () => void) => void,
  wanted: () => boolean,
  done: () => void,
  sliceMs = SLICE_MS,
): void {
  const slice = () => {
    if (!wanted()) return;
    const until = performance.now() + sliceMs;
    do {
      if (steps.next().done) return done();
    } while (performance.now() < until);
    later(slice);
  };
  later(slice);
}

/** Runs all of `steps` at once. */
export function drain(steps: Iterator<unknown>): void {
  while (!steps.next().done);
}
