import { useEffect, useState } from "react";
import type { Notify } from "../../actions";
import { api } from "../../api";
import { errorText, plural } from "../../format";
import type { ImportPreview, ImportResult } from "../../types";
import { Icon } from "../Icon";
import { Card, Faint } from "./Card";

type Found = { state: "unknown" } | { state: "none" } | { state: "found"; preview: ImportPreview };
type Busy = null | "reading" | "importing";

export function TallyItem({ n, label, strong }: { n: number; label: string; strong?: boolean }) {
  return (
    <div className="tally__item">
      <span className={strong ? "tally__n tally__n--strong" : "tally__n"}>{n}</span>
      <span className="tally__label">{label}</span>
    </div>
  );
}

function notBroughtAcross(p: ImportPreview): string | null {
  const parts: string[] = [];
  if (p.skippedCustom > 0) parts.push(`${plural(p.skippedCustom, "custom game", "custom games")} you added by hand`);
  if (p.skippedNotGames > 0) parts.push(`${plural(p.skippedNotGames, "thread", "threads")} that aren't games (mods, comics…)`);
  return parts.length > 0 ? `Not brought across: ${parts.join(" and ")}. Veskaro tracks F95zone game threads.` : null;
}

function Imported({ result, onDone }: { result: ImportResult; onDone: () => void }) {
  const filled = result.filled > 0 ? `, filled in ${result.filled} already here` : "";
  return (
    <div className="card__done">
      <p>
        <Icon name="check" size={14} /> Imported {plural(result.added, "game", "games")}
        {filled}. {plural(result.folders, "game folder", "game folders")} found,{" "}
        {plural(result.covers, "cover", "covers")} copied. Checking F95zone for current versions now.
      </p>
      {result.failed.length > 0 && <p className="card__failed">Couldn't import: {result.failed.join("; ")}</p>}
      <div className="card__row">
        <button type="button" className="act act--small" onClick={onDone}>
          Show my library
        </button>
      </div>
    </div>
  );
}

/** Brings an F95Checker library across, after showing what it would bring. */
export function F95CheckerCard({ live, notify, onDone }: { live: boolean; notify: Notify; onDone: () => void }) {
  const [found, setFound] = useState<Found>({ state: "unknown" });
  const [busy, setBusy] = useState<Busy>(null);
  const [error, setError] = useState<string | null>(null);
  const [result, setResult] = useState<ImportResult | null>(null);

  const look = async (pick: boolean) => {
    setBusy("reading");
    setError(null);
    try {
      const preview = pick ? await api.f95checkerPick() : await api.f95checkerPreview();
      if (preview) setFound({ state: "found", preview });
      else if (!pick) setFound({ state: "none" });
    } catch (reason) {
      setError(errorText(reason));
    }
    setBusy(null);
  };

  useEffect(() => {
    if (live) void look(false);
    // Looked for once, when the card is created.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const run = async (preview: ImportPreview) => {
    setBusy("importing");
    setError(null);
    try {
      const r = await api.f95checkerImport(preview.path);
      setResult(r);
      notify(`Imported ${plural(r.added, "game", "games")} from F95Checker. Checking F95zone for current versions…`);
    } catch (reason) {
      setError(errorText(reason));
    }
    setBusy(null);
  };

  let body: React.ReactNode;
  if (!live) body = <Faint>Importing works in the desktop app.</Faint>;
  else if (result) body = <Imported result={result} onDone={onDone} />;
  else if (found.state === "unknown") body = <Faint>Looking for F95Checker…</Faint>;
  else if (found.state === "none") {
    body = (
      <div className="card__row">
        <p className="card__text">F95Checker's library isn't in its usual place.</p>
        <button type="button" className="act act--small" disabled={busy !== null} onClick={() => void look(true)}>
          Choose its db.sqlite3…
        </button>
      </div>
    );
  } else {
    const p = found.preview;
    const total = p.toAdd + p.toFill;
    const skipped = notBroughtAcross(p);
    body = (
      <>
        <div className="card__found">
          Found{" "}
          <span className="card__path" title={p.path}>
            {p.path}
          </span>
          <button type="button" className="link" disabled={busy !== null} onClick={() => void look(true)}>
            Choose another file
          </button>
        </div>
        <div className="tally">
          <TallyItem n={p.toAdd} label="new games" strong />
          {p.toFill > 0 && <TallyItem n={p.toFill} label="already here, gaps filled" />}
          <TallyItem n={p.installed} label="installed" />
          <TallyItem n={p.played} label="finished" />
          <TallyItem n={p.rated} label="rated" />
          <TallyItem n={p.labelled} label="labelled" />
          <TallyItem n={p.withNotes} label="with notes" />
          <TallyItem n={p.withFolder} label="game folders found" />
          <TallyItem n={p.withCover} label="covers" />
        </div>
        {skipped && <p className="card__faint">{skipped}</p>}
        <div className="card__row">
          <button
            type="button"
            className="act act--small act--accent"
            disabled={busy !== null || total === 0}
            onClick={() => void run(p)}
          >
            <Icon name="download" size={15} />
            {busy === "importing" ? "Importing…" : total === 0 ? "Nothing to import" : `Import ${plural(total, "game", "games")}`}
          </button>
        </div>
      </>
    );
  }

  return (
    <Card title="Import from F95Checker" className="card--featured">
      <p className="card__text">
        Bring your F95Checker library across: your games, what you've installed and finished, ratings, labels, notes, when
        you last played, game folders and covers. F95Checker's own files aren't changed, and its saved F95zone login and
        passwords are never read.
      </p>
      {body}
      {error && <p className="error-line">{error}</p>}
    </Card>
  );
}
