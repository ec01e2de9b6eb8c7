/**
 * Runs `read` when asked, never more than once at a time: asks that come while a read is in flight
 * are folded into one more read after it, so a burst of asks costs at most two reads and the last
 * read always starts after the last ask.
 */
export function coalesced(read: () => Promise<void>): () => void {
  let running = false;
  let again = false;
  const run = () => {
    running = true;
    again = false;
    read()
      .catch(() => {})
      .finally(() => {
        running = false;
        if (again) run();
      });
  };
  return () => {
    if (running) again = true;
    else run();
  };
}
