import { memo, useEffect, useLayoutEffect, useRef } from "react";
import { formatPlaytimeShort } from "../format";
import type { ScrollRequest } from "../lists";
import type { GameCard } from "../types";
import { useScrollTo, useViewport, visibleRange } from "../useVirtual";
import { Cover } from "./Cover";
import { Icon } from "./Icon";
import { MiniStars } from "./MiniStars";
import { Prefixes } from "./Prefixes";
import { StandingChip } from "./StandingChip";

const MIN_TILE = 196;
const GAP = 12;
const PAD = 16;
/** The tile's border, as the stylesheet sets it (.tile). */
const TILE_BORDER = 1;
/** Height of a tile's text below its cover. */
const INFO_H = 70;

/** The grid's columns and the height of a tile and of a line of them, for the grid's width. */
function gridLayout(width: number) {
  const inner = Math.max(MIN_TILE, width - 2 * PAD);
  const columns = Math.max(1, Math.floor((inner + GAP) / (MIN_TILE + GAP)));
  const tileW = (inner - (columns - 1) * GAP) / columns;
  const tileH = Math.round((tileW * 9) / 16) + INFO_H;
  return { columns, tileW, tileH, lineH: tileH + GAP };
}

interface TileProps {
  card: GameCard;
  shown: boolean;
  onSelect: (id: number) => void;
  onAct: (card: GameCard) => void;
  /** The cover's width: the tile's less its border. */
  artWidth: number;
}

const Tile = memo(function Tile({ card, shown, onSelect, onAct, artWidth }: TileProps) {
  const cls = ["tile", `tile--${card.standing.kind}`];
  if (card.running) cls.push("tile--running");
  if (shown) cls.push("tile--shown");
  return (
    <div
      className={cls.join(" ")}
      role="option"
      id={`game-${card.id}`}
      data-game={card.id}
      aria-selected={shown}
      onClick={() => onSelect(card.id)}
      onDoubleClick={() => onAct(card)}
    >
      <div className="tile__art">
        <Cover id={card.id} title={card.title} url={card.cover} width={artWidth} />
        <Prefixes engine={card.engine} devStatus={card.devStatus} />
      </div>
      <div className="tile__info">
        <span className="tile__title" title={card.title}>
          {card.title}
        </span>
        <span className="tile__line">
          <StandingChip kind={card.standing.kind} running={card.running} />
          <span className="tile__version">{card.latestVersion}</span>
        </span>
        {(card.playtimeSecs > 0 || card.rating > 0) && (
          <span className="tile__line tile__line--meta">
            {/* A game never played has no play time to show, however it is rated. */}
            {card.playtimeSecs > 0 && (
              <span className="tile__time" title="Play time">
                <Icon name="play" size={10} />
                {formatPlaytimeShort(card.playtimeSecs)}
              </span>
            )}
            {card.rating > 0 && <MiniStars value={card.rating} size={10} />}
          </span>
        )}
      </div>
    </div>
  );
});

interface Props {
  rows: GameCard[];
  shownId: number | null;
  onSelect: (id: number) => void;
  onAct: (card: GameCard) => void;
  scrollRequest: ScrollRequest | null;
  /** What chooses the rows (the list and the search): when it changes, the shown tile comes into view. */
  filter: string;
}

/** The covers view: tiles in as many columns as fit, drawing only the lines in view. */
export function CoverGrid({ rows, shownId, onSelect, onAct, scrollRequest, filter }: Props) {
  const ref = useRef<HTMLDivElement>(null);
  const view = useViewport(ref);
  const scrollTo = useScrollTo(ref);
  const { columns, tileW, tileH, lineH } = gridLayout(view.width);
  const lines = Math.ceil(rows.length / columns);
  const { start, end } = visibleRange(Math.max(0, view.top - PAD), view.height, lineH, lines, 2);

  useEffect(() => {
    if (!scrollRequest) return;
    const i = rows.findIndex((r) => r.id === scrollRequest.id);
    if (i >= 0) scrollTo(PAD + Math.floor(i / columns) * lineH, tileH, scrollRequest.block);
    // Only a new request scrolls; later changes of the rows or the width do not.
  }, [scrollRequest]);

  // As in the table, another filter brings the shown tile into view. A grid drawn anew has only
  // the window's width to go by until it is measured, and its lines with it: the scroll waits.
  const drawnBefore = useRef(false);
  const owed = useRef(false);
  useLayoutEffect(() => {
    const fresh = !drawnBefore.current;
    drawnBefore.current = true;
    owed.current = !(fresh && rows[0]?.id === shownId);
  }, [filter]);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!owed.current || !el || el.clientWidth !== view.width) return;
    owed.current = false;
    const i = shownId === null ? -1 : rows.findIndex((r) => r.id === shownId);
    if (i >= 0) scrollTo(PAD + Math.floor(i / columns) * lineH, tileH, "nearest");
  }, [filter, view.width]);

  const tiles = rows.slice(start * columns, end * columns);
  return (
    // One tab stop for the whole grid, as for the table.
    <div
      className="grid"
      ref={ref}
      role="listbox"
      aria-label="Games"
      tabIndex={0}
      aria-activedescendant={tiles.some((t) => t.id === shownId) ? `game-${shownId}` : undefined}
      data-page-step={columns * Math.max(1, Math.floor(view.height / lineH))}
    >
      <div className="grid__canvas" style={{ height: lines * lineH - GAP + 2 * PAD }}>
        <div
          className="grid__tiles"
          style={{
            top: PAD + start * lineH,
            gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`,
            gridAutoRows: tileH,
          }}
        >
          {tiles.map((card) => (
            <Tile
              key={card.id}
              card={card}
              shown={card.id === shownId}
              onSelect={onSelect}
              onAct={onAct}
              artWidth={tileW - 2 * TILE_BORDER}
            />
          ))}
        </div>
      </div>
    </div>
  );
}
