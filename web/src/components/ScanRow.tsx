import { useEffect, useRef, useState } from "react";
import { api } from "../api";
import { errorText, localEngineNames } from "../format";
import { scanRowNote, type ScanRow as Row } from "../scan";
import type { SearchHit } from "../types";
import { Icon } from "./Icon";
import { Prefixes } from "./Prefixes";

const HITS_SHOWN = 6;

/** A row's own search of F95zone's game list, to correct what the scan guessed. */
function ScanSearch({ initial, onChoose }: { initial: string; onChoose: (hit: SearchHit) => void }) {
  const [text, setText] = useState(initial);
  const [busy, setBusy] = useState(false);
  const [hits, setHits] = useState<SearchHit[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);

  const submit = async () => {
    if (busy || text.trim() === "") return;
    setBusy(true);
    setError(null);
    try {
      const found = await api.search(text);
      setHits(found.slice(0, HITS_SHOWN));
      if (found.length === 0) setError(`Nothing in F95zone’s game list matches “${text.trim()}”.`);
    } catch (reason) {
      setHits(null);
      setError(errorText(reason));
    }
    setBusy(false);
  };

  return (
    <div className="scan-search">
      <form
        className="dialog__form"
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <input
          ref={field}
          className="field__input field__input--plain"
          aria-label="Search F95zone's game list"
          spellCheck={false}
          value={text}
          onChange={(e) => setText(e.target.value)}
        />
        <button type="submit" className="tool" disabled={busy || text.trim() === ""}>
          {busy ? "Searching…" : "Search"}
        </button>
      </form>
      {error && <p className="error-line">{error}</p>}
      {hits && hits.length > 0 && (
        <ul className="scan-search__hits">
          {hits.map((h) => (
            <li key={h.entry.threadId}>
              <button type="button" className="scan-search__hit" onClick={() => onChoose(h)}>
                <span className="scan-search__title">{h.entry.title}</span>
                <span className="version">{h.entry.version}</span>
                <span className="scan-search__creator">{h.entry.creator}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

interface Props {
  row: Row;
  searching: boolean;
  onToggle: () => void;
  onSearch: () => void;
  onChoose: (hit: SearchHit) => void;
}

/** One found folder in the folder dialog's review. */
export function ScanRow({ row, searching, onToggle, onSearch, onChoose }: Props) {
  const hit = row.hit;
  const note = scanRowNote(row);
  const quiet = hit !== null && (row.sure || row.chosen);
  const cls = ["hit", "hit--scan"];
  if (!row.on) cls.push("hit--off");
  if (quiet && !searching) cls.push("hit--quiet");
  return (
    <li className={cls.join(" ")}>
      <input
        type="checkbox"
        className="tick"
        checked={row.on && hit !== null}
        disabled={!hit}
        aria-label={hit ? `Add ${hit.entry.title}` : `${row.name}: no match`}
        onChange={onToggle}
      />
      {hit?.entry.cover ? (
        <img className="hit__art" src={hit.entry.cover} alt="" draggable={false} onClick={onToggle} />
      ) : (
        <div className="hit__art hit__art--none" onClick={onToggle} />
      )}
      <div className="hit__text" onClick={onToggle}>
        {hit ? (
          <div className="hit__line">
            <Prefixes engine={hit.engine} devStatus={hit.devStatus} />
            <span className="hit__title">{hit.entry.title}</span>
            <span className="version">{hit.entry.version}</span>
          </div>
        ) : (
          <div className="hit__line hit__title hit__title--none">Not found on F95zone</div>
        )}
        <div className="hit__sub">
          <Icon name="folder" size={12} />
          <span className="hit__folder" title={row.folder}>
            {row.name}
          </span>
          <span className="hit__engine">· {localEngineNames[row.engine]}</span>
          {row.version && <span className="hit__engine">· {row.version} on disk</span>}
        </div>
        {note && <div className={note.guess ? "hit__note hit__note--guess" : "hit__note"}>{note.text}</div>}
      </div>
      <button type="button" className="row-btn hit__change" onClick={onSearch}>
        <Icon name="search" size={12} />
        {hit ? "Change" : "Search"}
      </button>
      {searching && <ScanSearch initial={hit?.entry.title ?? row.guess} onChoose={onChoose} />}
    </li>
  );
}
