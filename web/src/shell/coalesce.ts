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

/**
 * What a "library:changed" notice does: a changed game's card takes its old card's place, unless
 * a read of the library is under way (its answer may have been read before this change) or
 * `replaceGame` finds no such game shown; anything else reads the library again through `read`,
 * coalesced as above.
 */
export function libraryChanges<Game>(read: () => Promise<void>, replaceGame: (game: Game) => boolean): (game: Game | null) => void {
  let reading = false;
  const reload = coalesced(async () => {
    reading = true;
    try {
      await read();
    } finally {
      reading = false;
    }
  });
  return (game) => {
    if (game !== null && !reading && replaceGame(game)) return;
    reload();
  };
}
