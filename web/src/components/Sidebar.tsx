import { memo, type CSSProperties, type KeyboardEvent } from "react";
import { LISTS, libraryCounts, type IconName } from "../lists";
import type { GameCard } from "../types";
import { Icon } from "./Icon";

interface Props {
  games: readonly GameCard[];
  /** The current list, or null while Settings is open. */
  listId: string | null;
  settingsOpen: boolean;
  onList: (id: string) => void;
  onSettings: () => void;
}

const TONES: Record<string, string> = {
  newToPlay: "var(--accent-hi)",
  updateAvailable: "var(--gold)",
  caughtUp: "var(--text-dim)",
  notInstalled: "var(--line-strong)",
  completed: "#2196f3",
  abandoned: "#ff9800",
};

interface ItemProps {
  label: string;
  count: number;
  current: boolean;
  onClick: () => void;
  icon?: IconName;
  tone?: string;
  badge?: boolean;
  /** The sidebar's one tab stop. */
  tabStop?: boolean;
  /** Set for names the user wrote, which may be too long to show whole. */
  wholeOnHover?: boolean;
}

function SideItem({ label, count, current, onClick, icon, tone, badge, tabStop = current, wholeOnHover }: ItemProps) {
  return (
    <li>
      <button
        type="button"
        className={current ? "side-item side-item--current" : "side-item"}
        aria-current={current ? "page" : undefined}
        tabIndex={tabStop ? 0 : -1}
        onClick={onClick}
      >
        {icon && <Icon name={icon} size={15} className="side-item__icon" />}
        {tone && <span className="swatch" style={{ "--tone": tone } as CSSProperties} aria-hidden="true" />}
        <span className="side-item__label" title={wholeOnHover ? label : undefined}>
          {label}
        </span>
        {count > 0 && <span className={badge ? "side-item__count side-item__count--badge" : "side-item__count"}>{count}</span>}
      </button>
    </li>
  );
}

const MOVES: Record<string, (at: number, last: number) => number> = {
  ArrowDown: (at, last) => Math.min(last, at + 1),
  ArrowUp: (at) => Math.max(0, at - 1),
  Home: () => 0,
  End: (_, last) => last,
};

/** Moves the focus between the sidebar's items with the arrow keys, Home and End. */
function moveFocus(e: KeyboardEvent<HTMLElement>) {
  const move = MOVES[e.key];
  if (!move || e.ctrlKey || e.altKey || e.metaKey || e.shiftKey) return;
  const items = [...e.currentTarget.querySelectorAll<HTMLButtonElement>(".side-item")];
  const at = items.indexOf(document.activeElement as HTMLButtonElement);
  if (at < 0) return;
  e.preventDefault();
  items[move(at, items.length - 1)].focus();
}

/** The lists of the library with their counts, and the way into Settings. */
export const Sidebar = memo(function Sidebar({ games, listId, settingsOpen, onList, onSettings }: Props) {
  const { lists: counts, labels: labelCounts } = libraryCounts(games);
  const [upNext, ...rest] = LISTS;
  const standingLists = rest.slice(0, 6);
  const all = rest[6];
  // The sidebar takes one tab stop, on the marked item; a list whose item is gone leaves it on Up Next.
  const marked =
    settingsOpen ||
    listId === upNext.id ||
    LISTS.some((l) => l.id === listId) ||
    labelCounts.some(({ label }) => listId === `label:${label}`);

  return (
    <nav className="sidebar" aria-label="Library" onKeyDown={moveFocus}>
      <div className="sidebar__scroll">
        <ul className="sidebar__group">
          <SideItem
            label={upNext.label}
            icon="inbox"
            badge
            count={counts.upNext}
            current={listId === "upNext"}
            tabStop={listId === "upNext" || !marked}
            onClick={() => onList("upNext")}
          />
        </ul>
        <h2 className="sidebar__heading">By status</h2>
        <ul className="sidebar__group">
          {standingLists.map((l) => (
            <SideItem key={l.id} label={l.label} tone={TONES[l.id]} count={counts[l.id]} current={listId === l.id} onClick={() => onList(l.id)} />
          ))}
          <SideItem label={all.label} icon="library" count={games.length} current={listId === "all"} onClick={() => onList("all")} />
        </ul>
        {labelCounts.length > 0 && (
          <>
            <h2 className="sidebar__heading">Labels</h2>
            <ul className="sidebar__group">
              {labelCounts.map(({ label, count }) => (
                <SideItem
                  key={label}
                  label={label}
                  icon="tag"
                  wholeOnHover
                  count={count}
                  current={listId === `label:${label}`}
                  onClick={() => onList(`label:${label}`)}
                />
              ))}
            </ul>
          </>
        )}
      </div>
      <ul className="sidebar__group sidebar__foot">
        <SideItem label="Settings" icon="settings" count={0} current={settingsOpen} onClick={onSettings} />
      </ul>
    </nav>
  );
});
