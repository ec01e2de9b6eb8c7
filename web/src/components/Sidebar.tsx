import { memo, type CSSProperties } from "react";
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
}

function SideItem({ label, count, current, onClick, icon, tone, badge }: ItemProps) {
  return (
    <li>
      <button
        type="button"
        className={current ? "side-item side-item--current" : "side-item"}
        aria-current={current ? "page" : undefined}
        onClick={onClick}
      >
        {icon && <Icon name={icon} size={15} className="side-item__icon" />}
        {tone && <span className="swatch" style={{ "--tone": tone } as CSSProperties} aria-hidden="true" />}
        <span className="side-item__label">{label}</span>
        {count > 0 && <span className={badge ? "side-item__count side-item__count--badge" : "side-item__count"}>{count}</span>}
      </button>
    </li>
  );
}

/** The lists of the library with their counts, and the way into Settings. */
export const Sidebar = memo(function Sidebar({ games, listId, settingsOpen, onList, onSettings }: Props) {
  const { lists: counts, labels: labelCounts } = libraryCounts(games);
  const [upNext, ...rest] = LISTS;
  const standingLists = rest.slice(0, 6);
  const all = rest[6];

  return (
    <nav className="sidebar" aria-label="Library">
      <div className="sidebar__scroll">
        <ul className="sidebar__group">
          <SideItem label={upNext.label} icon="inbox" badge count={counts.upNext} current={listId === "upNext"} onClick={() => onList("upNext")} />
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
