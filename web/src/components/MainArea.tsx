import { useLayoutEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { emptyListText, listById, type Layout, type LibraryState, type ScrollRequest, type Sort } from "../lists";
import type { GameCard } from "../types";
import { CoverGrid } from "./CoverGrid";
import { GameTable, columnTier, type Tier } from "./GameTable";
import { Icon } from "./Icon";

interface Props {
  library: LibraryState;
  rows: GameCard[];
  listId: string;
  query: string;
  sort: Sort;
  onSort: (s: Sort) => void;
  layout: Layout;
  onLayout: (l: Layout) => void;
  shownId: number | null;
  onSelect: (id: number) => void;
  onAct: (card: GameCard) => void;
  onRetry: () => void;
  onAdd: () => void;
  onAddFolder: () => void;
  onSettings: () => void;
  scrollRequest: ScrollRequest | null;
  /** Counts the page's 30-second redraws; rows that show times redraw with it. */
  tick: number;
}

function useTier(ref: React.RefObject<HTMLElement | null>): Tier {
  const [tier, setTier] = useState<Tier>("normal");
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    // Drawn at once, before the browser shows the resized frame: a later render would show
    // the old columns squeezed into the new width for a moment. The width is not read here
    // but when the observer first reports, after layout has run, so the first paint forces
    // no extra layout.
    const update = () => flushSync(() => setTier(columnTier(el.clientWidth, window.innerWidth)));
    const ro = new ResizeObserver(update);
    ro.observe(el);
    window.addEventListener("resize", update);
    return () => {
      ro.disconnect();
      window.removeEventListener("resize", update);
    };
  }, [ref]);
  return tier;
}

function Placeholder({ title, children }: { title?: string; children?: React.ReactNode }) {
  return (
    <div className="placeholder">
      {title && <h2 className="placeholder__title">{title}</h2>}
      {children}
    </div>
  );
}

/** The middle pane: what is listed, how, and the rows themselves. */
export function MainArea(p: Props) {
  const bodyRef = useRef<HTMLDivElement>(null);
  const tier = useTier(bodyRef);
  const q = p.query.trim();
  const searching = q !== "";
  const list = listById(p.listId);
  const heading = searching ? `Results for “${q}”` : list.label;
  const ready = p.library.state === "ready";
  const filter = `${p.listId}\n${q}`;

  let body: React.ReactNode;
  if (p.library.state === "loading") {
    body = (
      <Placeholder>
        <p className="placeholder__text">Reading your library…</p>
      </Placeholder>
    );
  } else if (p.library.state === "failed") {
    body = (
      <Placeholder>
        <p className="placeholder__text">Couldn't read your library: {p.library.message}</p>
        <button type="button" className="act act--small" onClick={p.onRetry}>
          Try again
        </button>
      </Placeholder>
    );
  } else if (p.library.games.length === 0) {
    body = (
      <Placeholder title="Your library is empty">
        <p className="placeholder__text">Add the games you follow on F95zone, and Veskaro tells you when they update.</p>
        <div className="placeholder__actions">
          <button type="button" className="act act--accent" onClick={p.onAdd}>
            <Icon name="plus" />
            Add a game
          </button>
          <button type="button" className="act" onClick={p.onAddFolder}>
            <Icon name="folder" />
            Add a folder of games…
          </button>
          <button type="button" className="act" onClick={p.onSettings}>
            Import from F95Checker…
          </button>
        </div>
      </Placeholder>
    );
  } else if (p.rows.length === 0) {
    body = searching ? (
      <Placeholder title={`Nothing matches “${q}”`}>
        <p className="placeholder__text">Search looks at every title and developer in your library.</p>
      </Placeholder>
    ) : (
      <Placeholder title={`Nothing in ${list.label}`}>
        <p className="placeholder__text">{emptyListText(p.listId)}</p>
      </Placeholder>
    );
  } else if (p.layout === "list") {
    body = (
      <GameTable
        rows={p.rows}
        shownId={p.shownId}
        onSelect={p.onSelect}
        onAct={p.onAct}
        sort={p.sort}
        onSort={p.onSort}
        tier={tier}
        scrollRequest={p.scrollRequest}
        filter={filter}
        tick={p.tick}
      />
    );
  } else {
    body = (
      <CoverGrid rows={p.rows} shownId={p.shownId} onSelect={p.onSelect} onAct={p.onAct} scrollRequest={p.scrollRequest} filter={filter} />
    );
  }

  return (
    <main className="main" aria-label={searching ? "Search results" : list.label}>
      <div className="main__bar">
        <h1 className="main__title">{heading}</h1>
        {ready && <span className="main__count">{p.rows.length}</span>}
        <div className="seg" role="group" aria-label="Layout">
          <button
            type="button"
            className="seg__btn"
            aria-label="List"
            title="List"
            aria-pressed={p.layout === "list"}
            onClick={() => p.onLayout("list")}
          >
            <Icon name="list" size={15} />
          </button>
          <button
            type="button"
            className="seg__btn"
            aria-label="Covers"
            title="Covers"
            aria-pressed={p.layout === "grid"}
            onClick={() => p.onLayout("grid")}
          >
            <Icon name="grid" size={15} />
          </button>
        </div>
      </div>
      <div className="main__body" ref={bodyRef}>
        {body}
      </div>
    </main>
  );
}
