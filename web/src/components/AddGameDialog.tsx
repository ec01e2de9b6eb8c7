import { useState } from "react";
import { FORUM } from "../actions";
import { api } from "../api";
import { isThreadInput, threadLinksIn, type AddManyCounts } from "../adding";
import { errorText } from "../format";
import type { AddResult, SearchHit } from "../types";
import { Dialog } from "./Dialog";
import { Icon } from "./Icon";
import { Prefixes } from "./Prefixes";

interface Props {
  live: boolean;
  onClose: () => void;
  onAdded: (r: AddResult) => void;
  onAddedMany: (c: AddManyCounts) => void;
  onFolder: () => void;
}

type Busy = null | "adding" | "searching";

/** A text the forum left blank counts as missing. */
const given = (text: string | null | undefined): string | null => (text?.trim() ? text : null);

function HitRow({ hit, adding, disabled, onAdd }: { hit: SearchHit; adding: boolean; disabled: boolean; onAdd: () => void }) {
  const e = hit.entry;
  // The separator stands only between a version and a creator, never beside a missing one.
  const version = given(e.version);
  const creator = given(e.creator);
  return (
    <li className="hit">
      {e.cover ? <img className="hit__art" src={e.cover} alt="" draggable={false} /> : <div className="hit__art hit__art--empty" />}
      <div className="hit__text">
        <div className="hit__line">
          <Prefixes engine={hit.engine} devStatus={hit.devStatus} />
          <span className="hit__title" title={e.title}>
            {e.title}
          </span>
        </div>
        <div className="hit__sub">
          <span className="hit__cut" title={[version, creator].filter(Boolean).join(" · ")}>
            {version && <span className="version">{version}</span>}
            {version && creator && " · "}
            {creator}
          </span>
        </div>
      </div>
      {hit.inLibrary ? (
        <span className="hit__have">In library</span>
      ) : (
        <button type="button" className="row-btn" disabled={disabled} onClick={onAdd}>
          <Icon name="plus" size={13} />
          {adding ? "Adding…" : "Add"}
        </button>
      )}
    </li>
  );
}

/** Adds games by thread link (one or several), thread number, or a name searched on F95zone. */
export function AddGameDialog({ live, onClose, onAdded, onAddedMany, onFolder }: Props) {
  const [text, setText] = useState("");
  const [busy, setBusy] = useState<Busy>(null);
  const [error, setError] = useState<string | null>(null);
  const [hits, setHits] = useState<SearchHit[] | null>(null);
  const [addingHit, setAddingHit] = useState<number | null>(null);
  const [linkAt, setLinkAt] = useState(0);

  const links = threadLinksIn(text);
  const several = links.length > 1;
  const threadInput = isThreadInput(text);

  let label: string;
  if (several) label = busy === "adding" ? `Adding ${linkAt} of ${links.length}…` : `Add ${links.length} games`;
  else if (busy === "adding") label = "Adding…";
  else if (busy === "searching") label = "Searching…";
  else label = threadInput ? "Add" : "Search";

  const addMany = async (pieces: string[]) => {
    const counts: AddManyCounts = { added: 0, already: 0, failed: [] };
    for (const [i, piece] of pieces.entries()) {
      setLinkAt(i + 1);
      try {
        const r = await api.addGame(piece);
        if (r.added) counts.added++;
        else counts.already++;
      } catch (reason) {
        counts.failed.push(errorText(reason));
      }
    }
    onAddedMany(counts);
  };

  const submit = async () => {
    const input = text.trim();
    if (input === "" || busy) return;
    if (!live) return setError("Adding games works in the desktop app, not in this browser preview.");
    setError(null);
    if (several) {
      setBusy("adding");
      await addMany(links);
      setBusy(null);
    } else if (threadInput) {
      setBusy("adding");
      try {
        onAdded(await api.addGame(input));
      } catch (reason) {
        setError(errorText(reason));
      }
      setBusy(null);
    } else {
      setBusy("searching");
      try {
        const found = await api.search(input);
        setHits(found);
        if (found.length === 0) setError(`Nothing in F95zone's game list matches “${input}”.`);
      } catch (reason) {
        setError(errorText(reason));
      }
      setBusy(null);
    }
  };

  const addHit = async (hit: SearchHit) => {
    setAddingHit(hit.entry.threadId);
    setError(null);
    try {
      onAdded(await api.addFound(hit.entry));
    } catch (reason) {
      setError(errorText(reason));
    }
    setAddingHit(null);
  };

  return (
    <Dialog
      title="Add a game"
      intro="Paste an F95zone thread link (or several), or type a name to search."
      onClose={onClose}
    >
      <form
        className="dialog__form"
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <div className="field">
          <Icon name={threadInput || several ? "plus" : "search"} size={15} className="field__icon" />
          <input
            className="field__input"
            autoFocus
            spellCheck={false}
            aria-label="Thread link or game name"
            placeholder={`${FORUM}/threads/… or a game's name`}
            value={text}
            onChange={(e) => {
              setText(e.target.value);
              setError(null);
            }}
          />
        </div>
        <button type="submit" className="act act--small act--accent" disabled={text.trim() === "" || busy !== null}>
          {label}
        </button>
      </form>
      {error && <p className="error-line">{error}</p>}
      {hits === null && (
        <p className="dialog__aside">
          Games already unpacked?{" "}
          <button type="button" className="link" onClick={onFolder}>
            Add a folder of games…
          </button>
        </p>
      )}
      {hits !== null && hits.length > 0 && (
        <ul className="hits" aria-label="Search results">
          {hits.map((h) => (
            <HitRow
              key={h.entry.threadId}
              hit={h}
              adding={addingHit === h.entry.threadId}
              disabled={addingHit !== null}
              onAdd={() => void addHit(h)}
            />
          ))}
        </ul>
      )}
    </Dialog>
  );
}
