import type { MouseEvent, RefObject } from "react";
import { api } from "../api";
import { Icon } from "./Icon";
import { Mark } from "./Mark";
import { WindowControls } from "./WindowControls";

interface Props {
  query: string;
  onQuery: (q: string) => void;
  searchRef: RefObject<HTMLInputElement | null>;
  /** Games in the library, or null while it is not loaded. */
  count: number | null;
  onCheck: () => void;
  onAdd: () => void;
  checking: boolean;
  checkedLabel: string;
  readyUpdate: string | null;
  onRestartToUpdate: () => void;
  hostWindow: boolean;
}

const CONTROLS =
  'button, a, input, select, textarea, label, summary, [contenteditable]:not([contenteditable="false"]), [tabindex], ' +
  '[role="button"], [role="link"], [role="menuitem"], [role="tab"], [role="checkbox"], [role="radio"], [role="switch"], [role="option"]';

function placeholderFor(count: number | null): string {
  if (!count) return "Search your library";
  return count === 1 ? "Search 1 game" : `Search ${count} games`;
}

/**
 * What the page knows of the update check. When the bar runs short its words give way, never
 * a running check's count, and the whole text shows on hover.
 */
function CheckedLabel({ label }: { label: string }) {
  const [, words, count] = /^(.*?)(\s*\d+\/\d+)?$/s.exec(label)!;
  return (
    <span className="chrome__checked" aria-live="polite" title={label || undefined}>
      <span className="chrome__checked-words">{words}</span>
      {count && <span className="chrome__checked-count">{count}</span>}
    </span>
  );
}

/** The window's own title bar: brand, search, add, update check and window buttons. */
export function TitleBar(p: Props) {
  // The bar moves the window: a press on anything that is not a control starts the move,
  // a double press maximises or restores.
  const onMouseDown = (e: MouseEvent<HTMLElement>) => {
    if (!p.hostWindow || e.button !== 0) return;
    if ((e.target as Element).closest(CONTROLS)) return;
    e.preventDefault();
    if (e.detail >= 2) void api.window.toggleMaximize();
    else void api.window.startDragging();
  };

  return (
    <header className="chrome" data-drag-region onMouseDown={onMouseDown}>
      <div className="chrome__brand">
        <Mark size={22} />
        <span className="chrome__word">veskaro</span>
      </div>
      <div className="search">
        <Icon name="search" size={14} className="search__icon" />
        <input
          ref={p.searchRef}
          className="search__input"
          type="text"
          value={p.query}
          onChange={(e) => p.onQuery(e.target.value)}
          placeholder={placeholderFor(p.count)}
          aria-label="Search your library"
          spellCheck={false}
          autoComplete="off"
        />
        {p.query === "" && (
          <kbd className="search__hint" aria-hidden="true">
            Ctrl K
          </kbd>
        )}
      </div>
      <button type="button" className="tool tool--add" onClick={p.onAdd}>
        <Icon name="plus" size={14} />
        Add game
      </button>
      <div className="chrome__spacer" />
      {p.readyUpdate && (
        <button
          type="button"
          className="pill pill--update"
          title={`Veskaro ${p.readyUpdate} is downloaded and verified. Restarting installs it; your library stays as it is.`}
          onClick={p.onRestartToUpdate}
        >
          <span className="pill__dot" aria-hidden="true" />
          <span className="pill__text">Restart to update to {p.readyUpdate}</span>
        </button>
      )}
      <CheckedLabel label={p.checkedLabel} />
      <button
        type="button"
        className={p.checking ? "tool tool--icon tool--spinning" : "tool tool--icon"}
        aria-label="Check F95zone for updates now"
        title="Check F95zone for updates now"
        disabled={p.checking}
        onClick={p.onCheck}
      >
        <Icon name="refresh" size={15} />
      </button>
      <WindowControls />
    </header>
  );
}
