// Reading the library into the state the page shows, and the first read, which the page's first
// frame waits for a moment.

import { prepareRowArt } from "./components/GameTable";
import { errorText } from "./format";
import { prepareCollation, type LibraryState } from "./lists";
import { loadLibrary } from "./preview";

/**
 * How long the first frame waits for the library: enough for a few thousand games, little enough
 * that the window is never long without its title bar.
 */
export const FIRST_READ_WAIT_MS = 400;

/** Reads the library; a failure is the state that shows it, never a rejection. */
export function readLibrary(): Promise<LibraryState> {
  const reading = loadLibrary();
  // Readied while the library is read, so that the first list need not wait for them.
  prepareCollation();
  prepareRowArt();
  return reading.then(
    ({ source, games }): LibraryState => ({ state: "ready", source, games }),
    (reason): LibraryState => ({ state: "failed", message: errorText(reason) }),
  );
}

/** The library's first read, and what it came to if that was within the first frame's wait. */
export interface FirstRead {
  reading: Promise<LibraryState>;
  settled: LibraryState | null;
}

/** Waits up to `waitMs` for `reading`. */
export async function settleWithin(reading: Promise<LibraryState>, waitMs: number): Promise<FirstRead> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const waited = new Promise<null>((resolve) => (timer = setTimeout(() => resolve(null), waitMs)));
  const settled = await Promise.race([reading, waited]);
  clearTimeout(timer);
  return { reading, settled };
}
