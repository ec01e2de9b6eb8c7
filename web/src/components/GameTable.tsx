import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactElement } from "react";
import { afterNextFrame, whenIdle } from "../frames";
import { formatAgo, formatPlaytimeShort, formatUpdatedAge } from "../format";
import { nextSort, primaryActionOf, statusChips, type ScrollRequest, type Sort, type SortKey } from "../lists";
import type { GameCard } from "../types";
import { useScrollTo, useViewport, visibleRange } from "../useVirtual";
import { rowForms } from "../versionCut";
import { Cover } from "./Cover";
import { Icon } from "./Icon";
import { MiniStars } from "./MiniStars";
import { EngineChip, StatusChip, engineChipOf } from "./Prefixes";
import { RowArt, rowArtAtlas } from "./RowArt";
import { StandingChip } from "./StandingChip";
import { setChipRooms } from "./titleRoom";
import { watchVersionRooms } from "./versionRoom";

/** Which columns fit: by the list area's width first, then by the window's. */
export type Tier = "wide" | "normal" | "mid" | "narrow";

export function columnTier(listWidth: number, windowWidth: number): Tier {
  if (listWidth >= 980) return "wide";
  if (windowWidth <= 1040) return "narrow";
  if (windowWidth <= 1180) return "mid";
  return "normal";
}

type Col = "art" | "title" | "version" | "rating" | "played" | "status" | "updated" | "action";

const TIERS: Record<Tier, { cols: Col[]; template: string }> = {
  wide: {
    cols: ["art", "title", "version", "rating", "played", "status", "updated", "action"],
    template: "60px minmax(0, 3fr) minmax(150px, 1.2fr) 84px 96px 112px 60px 92px",
  },
  normal: {
    cols: ["art", "title", "version", "status", "updated", "action"],
    template: "60px minmax(0, 3fr) minmax(150px, 1.3fr) 112px 60px 92px",
  },
  mid: {
    cols: ["art", "title", "version", "status", "action"],
    template: "60px minmax(0, 2.6fr) minmax(124px, 1.1fr) 104px 84px",
  },
  narrow: {
    cols: ["title", "version", "status", "action"],
    template: "minmax(0, 2.6fr) minmax(116px, 1.1fr) 100px 84px",
  },
};

const HEADERS: Partial<Record<Col, [SortKey, string]>> = {
  title: ["title", "Name"],
  version: ["version", "Version"],
  rating: ["rating", "Rating"],
  played: ["played", "Played"],
  status: ["status", "Status"],
  updated: ["updated", "Updated"],
};

/** Names of the columns without a sort, for assistive technology only. */
const UNSORTED_HEADERS: Partial<Record<Col, string>> = { art: "Cover", action: "Action" };

export const ROW_H = 48;
/** The width of a row's cover, as the stylesheet sets it (.cover--row). */
const ROW_COVER_W = 60;
const ROW_COVER_H = (ROW_COVER_W * 9) / 16;
const HEAD_H = 26;
/** The window's height above and below the list: the title bar, the status bar and the list's own bar (.shell, .main__bar). */
const AROUND_LIST_H = 44 + 24 + 48;

/** Readies the drawing of the rows' pictures ahead of the first list, while the library is read. */
export function prepareRowArt(): void {
  rowArtAtlas(ROW_COVER_W, ROW_COVER_H).prepare();
}

interface RowProps {
  card: GameCard;
  index: number;
  shown: boolean;
  cols: Col[];
  onSelect: (id: number) => void;
  onAct: (card: GameCard) => void;
  /** Changes every 30 seconds so that the relative times redraw. */
  tick: number;
}

/**
 * An update's two sides, whole wherever the column holds them; where it does not, each keeps
 * what tells it from the other (see `rowForms`). Every form is drawn, and the widths set on
 * them show the one the column holds, so that a new width needs nothing redrawn.
 */
function UpdateVersions({ installed, latest }: { installed: string; latest: string }) {
  const ref = useRef<HTMLSpanElement>(null);
  const forms = useMemo(() => rowForms(installed, latest), [installed, latest]);
  useLayoutEffect(() => (ref.current ? watchVersionRooms(ref.current) : undefined), [forms]);
  return (
    <span ref={ref} className="col-version__text col-version__text--update" title={`${installed} → ${latest}`}>
      {/* The whole form is what assistive technology reads; the cut ones are for the eye. */}
      {forms.map((f, i) => (
        <span key={i} className="v-form" aria-hidden={i > 0 || undefined}>
          <span className="v-old">{f.installed}</span>
          <Icon name="arrow" size={11} className="v-arrow" />
          <span className="v-new">{f.latest}</span>
        </span>
      ))}
    </span>
  );
}

function VersionCell({ card }: { card: GameCard }) {
  const s = card.standing;
  if (s.kind === "updateAvailable") return <UpdateVersions installed={s.installed} latest={s.latest} />;
  return (
    <span className="col-version__text" title={card.latestVersion}>
      {card.latestVersion}
    </span>
  );
}

function PlayedCell({ card }: { card: GameCard }) {
  const title = card.lastPlayed != null ? `Last played ${formatAgo(card.lastPlayed)}` : undefined;
  if (card.playtimeSecs > 0) {
    return (
      <span className="played" title={title}>
        <span className="played__time">{formatPlaytimeShort(card.playtimeSecs)}</span>
        {card.lastPlayed != null && <span className="played__ago">{formatAgo(card.lastPlayed)}</span>}
      </span>
    );
  }
  return (
    <span className="played played--never" title={title}>
      Not yet
    </span>
  );
}

const Row = memo(function Row({ card, index, shown, cols, onSelect, onAct }: RowProps) {
  const ref = useRef<HTMLDivElement>(null);
  const lastId = useRef(card.id);
  // A row element stays at its place in the list and takes another game when the list is
  // sorted, filtered or switched. The new game's colours show at once, as a fresh row's would,
  // rather than fading from the last one's (the fades are for hovering and selecting). Each
  // fade started would also cost its events and a style pass in every frame until it ends.
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el || lastId.current === card.id) return;
    lastId.current = card.id;
    el.dataset.retargeted = "";
    return afterNextFrame(() => delete el.dataset.retargeted);
  }, [card.id]);
  // The chips show only where the title keeps its first characters beside them; the widths are
  // set on the line before it is painted, and changing the column's width needs nothing redrawn.
  const lineRef = useRef<HTMLSpanElement>(null);
  const engineChip = engineChipOf(card.engine);
  const statusChip = statusChips[card.devStatus];
  useLayoutEffect(() => {
    if (lineRef.current) setChipRooms(lineRef.current, card.title, engineChip.text, statusChip?.text ?? null);
  }, [card.title, engineChip, statusChip]);
  const action = primaryActionOf(card);
  const inlineStars = !cols.includes("rating");
  const cls = ["tr", `tr--${card.standing.kind}`];
  if (card.running) cls.push("tr--running");
  if (shown) cls.push("tr--shown");
  if (index % 2 === 1) cls.push("tr--zebra");

  const cell = (col: Col) => {
    switch (col) {
      case "art":
        return (
          <Cover id={card.id} title={card.title} url={card.cover} className="cover--row" caption={false} width={ROW_COVER_W} scene={false} />
        );
      case "title":
        return (
          <>
            <span className="col-title__line" ref={lineRef}>
              <span className="col-title__chip col-title__chip--engine">
                <EngineChip engine={card.engine} />
              </span>
              {statusChip && (
                <span className="col-title__chip col-title__chip--status">
                  <StatusChip devStatus={card.devStatus} />
                </span>
              )}
              {/* Its own direction, so that a right-to-left title is cut at its end, not its start. */}
              <span className="col-title__name" title={card.title} dir="auto">
                {card.title}
              </span>
            </span>
            <span className="col-title__sub">
              <span className="col-title__dev" title={card.developer} dir="auto">
                {card.developer}
              </span>
              {inlineStars && card.rating > 0 && <MiniStars value={card.rating} size={10} />}
              {card.labels.length > 0 && (
                <span className="col-title__labels" title={card.labels.join(", ")}>
                  {card.labels.map((l) => (
                    <span key={l} className="label-chip">
                      {l}
                    </span>
                  ))}
                </span>
              )}
            </span>
          </>
        );
      case "version":
        return <VersionCell card={card} />;
      case "rating":
        return card.rating > 0 ? <MiniStars value={card.rating} /> : null;
      case "played":
        return <PlayedCell card={card} />;
      case "status":
        return <StandingChip kind={card.standing.kind} running={card.running} />;
      case "updated":
        return <span title={card.threadUpdated ?? undefined}>{formatUpdatedAge(card.threadUpdated)}</span>;
      case "action":
        return (
          <button
            type="button"
            className={`row-btn row-btn--${action.tone}`}
            tabIndex={-1}
            disabled={card.running}
            onClick={(e) => {
              e.stopPropagation();
              onAct(card);
            }}
            onDoubleClick={(e) => e.stopPropagation()}
          >
            <Icon name={action.icon} size={12} />
            {action.label}
          </button>
        );
    }
  };

  return (
    <div
      ref={ref}
      className={cls.join(" ")}
      role="row"
      id={`game-${card.id}`}
      data-game={card.id}
      aria-selected={shown}
      aria-rowindex={index + 2}
      style={{ top: index * ROW_H }}
      onClick={() => onSelect(card.id)}
      onDoubleClick={() => onAct(card)}
    >
      {cols.map((col) => (
        <div key={col} role="gridcell" className={`td col-${col}`}>
          {cell(col)}
        </div>
      ))}
    </div>
  );
});

interface Props {
  rows: GameCard[];
  shownId: number | null;
  onSelect: (id: number) => void;
  onAct: (card: GameCard) => void;
  sort: Sort;
  onSort: (s: Sort) => void;
  tier: Tier;
  scrollRequest: ScrollRequest | null;
  /** What chooses the rows (the list and the search): when it changes, the shown row comes into view. */
  filter: string;
  tick: number;
}

/**
 * Whether the spare rows show `rows` yet: not while a new list draws its first frame, from the
 * moment after it has been shown.
 */
function useSpareRowsDrawn(rows: readonly GameCard[]): boolean {
  const [drawnFor, setDrawnFor] = useState<readonly GameCard[] | null>(null);
  const drawn = drawnFor === rows;
  useEffect(() => {
    if (!drawn) return whenIdle(() => setDrawnFor(rows));
  }, [rows, drawn]);
  return drawn;
}

/** The list view: a sortable table drawing only the rows in view. */
export function GameTable({ rows, shownId, onSelect, onAct, sort, onSort, tier, scrollRequest, filter, tick }: Props) {
  const ref = useRef<HTMLDivElement>(null);
  const view = useViewport(ref, { keepTaller: true, outside: AROUND_LIST_H, widthMatters: false });
  const scrollTo = useScrollTo(ref);
  const { cols, template } = TIERS[tier];
  const top = Math.max(0, view.top - HEAD_H);
  const { start, end } = visibleRange(top, view.height, ROW_H, rows.length);
  const inView = visibleRange(top, view.height, ROW_H, rows.length, 0);
  const spareDrawn = useSpareRowsDrawn(rows);
  const shownIndex = shownId === null ? -1 : rows.findIndex((r) => r.id === shownId);

  // Scrolls before the frame is shown, so the row and its neighbours appear in one frame.
  useLayoutEffect(() => {
    if (!scrollRequest) return;
    const i = rows.findIndex((r) => r.id === scrollRequest.id);
    if (i >= 0) scrollTo(HEAD_H + i * ROW_H, ROW_H, scrollRequest.block, HEAD_H);
    // Only a new request scrolls; later changes of the rows do not.
  }, [scrollRequest]);

  // New rows keep the scroll the last ones left (none when the list is drawn anew), which may
  // leave the shown game out of view: another filter (a search typed or cleared, another list)
  // brings its row in by the least movement.
  const drawnBefore = useRef(false);
  useLayoutEffect(() => {
    const fresh = !drawnBefore.current;
    drawnBefore.current = true;
    // A list drawn anew shows its first row: reading the layout for it would slow its first frame.
    if (shownIndex < 0 || (fresh && shownIndex === 0)) return;
    scrollTo(HEAD_H + shownIndex * ROW_H, ROW_H, "nearest", HEAD_H);
    // Only another filter scrolls: a sort or a refreshed library leaves the list where it is.
  }, [filter]);

  // Rows are keyed by their place, so that a sort, a search or another list updates the row
  // elements in view instead of building new ones. The spare rows above and below the view are
  // there for scrolling; while new rows wait for them, they keep what they showed (or are not
  // drawn yet), so the rows in view show as soon as they are ready.
  const drawn = useRef(new Map<number, ReactElement>());
  const visible: ReactElement[] = [];
  const nowDrawn = new Map<number, ReactElement>();
  for (let i = start; i < end; i++) {
    const card = rows[i];
    const spare = i < inView.start || i >= inView.end;
    const row =
      spare && !spareDrawn ? (
        drawn.current.get(i)
      ) : (
        <Row key={i} card={card} index={i} shown={card.id === shownId} cols={cols} onSelect={onSelect} onAct={onAct} tick={tick} />
      );
    if (!row) continue;
    visible.push(row);
    nowDrawn.set(i, row);
  }
  drawn.current = nowDrawn;
  const art = spareDrawn ? { start, end } : inView;

  return (
    // One tab stop for the whole list: the keys move the selection, which assistive technology
    // hears as the active row.
    <div
      className="table"
      ref={ref}
      role="grid"
      aria-label="Games"
      aria-rowcount={rows.length + 1}
      tabIndex={0}
      aria-activedescendant={shownIndex >= start && shownIndex < end ? `game-${shownId}` : undefined}
      data-page-step={Math.max(1, Math.floor((view.height - HEAD_H) / ROW_H))}
      style={{ "--cols": template } as React.CSSProperties}
    >
      <div className="thead" role="row" aria-rowindex={1}>
        {cols.map((col) => {
          const header = HEADERS[col];
          if (!header) {
            return (
              <div key={col} role="columnheader" className={`th col-${col}`}>
                <span className="visually-hidden">{UNSORTED_HEADERS[col]}</span>
              </div>
            );
          }
          const [key, label] = header;
          const sorted = sort.key === key;
          return (
            <div
              key={col}
              role="columnheader"
              className={`th col-${col}`}
              aria-sort={sorted ? (sort.desc ? "descending" : "ascending") : "none"}
            >
              <button type="button" className={sorted ? "th__btn th__btn--sorted" : "th__btn"} onClick={() => onSort(nextSort(sort, key))}>
                {label}
                {sorted && <Icon name={sort.desc ? "down" : "up"} size={12} />}
              </button>
            </div>
          );
        })}
      </div>
      <div className="tbody" role="rowgroup" style={{ height: rows.length * ROW_H }}>
        {visible}
        {cols.includes("art") && (
          <RowArt rows={rows} start={art.start} end={art.end} rowHeight={ROW_H} coverWidth={ROW_COVER_W} coverHeight={ROW_COVER_H} />
        )}
      </div>
    </div>
  );
}
