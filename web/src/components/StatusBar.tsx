import { memo } from "react";
import { plural } from "../format";
import { libraryCounts, sourceLabels, type LibrarySource } from "../lists";
import type { GameCard } from "../types";

const NONE: readonly GameCard[] = [];

interface Props {
  games: readonly GameCard[] | null;
  source: LibrarySource | null;
  showcase: boolean;
}

/** The bottom line: how many games, what is pending, and where the library came from. */
export const StatusBar = memo(function StatusBar({ games, source, showcase }: Props) {
  const all = games ?? NONE;
  const { newToPlay: fresh, updateAvailable: updates } = libraryCounts(all).lists;
  const sourceLabel = source === null ? "" : source === "invented" && showcase ? "Library" : sourceLabels[source];
  return (
    <footer className="statusbar">
      {/* Nothing to count until the library is read: a failure is told in the list's place. */}
      <span className="statusbar__tally">
        {games !== null && plural(all.length, "game", "games")}
        {fresh > 0 && (
          <>
            {" · "}
            <span className="statusbar__new">{fresh} new to play</span>
          </>
        )}
        {updates > 0 && (
          <>
            {" · "}
            <span className="statusbar__updates">{plural(updates, "update", "updates")}</span>
          </>
        )}
      </span>
      <span className="statusbar__source">{sourceLabel}</span>
    </footer>
  );
});
