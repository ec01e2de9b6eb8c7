import { useCallback, useContext, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";
import { WORKS_IN_APP, type Notify } from "../actions";
import { api } from "../api";
import { errorText, formatAgo, formatBackupTime, plural } from "../format";
import { backupReasonNames, SAVES_SHOWN, saveVersion } from "../inspect";
import type { MenuItem } from "../menus";
import type { Backup, GameCard, SaveSlot, SavesView } from "../types";
import { ContextMenuContext } from "./ContextMenu";

interface Props {
  card: GameCard;
  live: boolean;
  notify: Notify;
}

/** The game's saves, the places its engine keeps them, and its backups in the vault. */
export function SavesPanel({ card, live, notify }: Props) {
  const [view, setView] = useState<SavesView | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [armed, setArmed] = useState<string | null>(null);
  const openMenu = useContext(ContextMenuContext);
  const id = card.id;
  const running = card.running;

  // The card as it is now, for the preview's sample saves without reloading on every change.
  const cardNow = useRef(card);
  cardNow.current = card;

  const load = useCallback(() => {
    let ended = false;
    if (live) {
      api
        .saves(id)
        .then((v) => {
          if (ended) return;
          setView(v);
          setLoadError(null);
        })
        .catch((reason) => !ended && setLoadError(errorText(reason)));
    } else {
      void import("../sample").then(({ sampleSaves }) => !ended && setView(sampleSaves(cardNow.current)));
    }
    return () => {
      ended = true;
    };
  }, [live, id]);

  useEffect(() => {
    setView(null);
    setArmed(null);
    setLoadError(null);
    return load();
  }, [load, card.folder]);

  // A game writes its saves while it runs; they are read again once its session ends.
  const wasRunning = useRef(running);
  useEffect(() => {
    const ended = wasRunning.current && !running;
    wasRunning.current = running;
    if (ended) return load();
  }, [running, load]);

  useEffect(() => {
    if (!live) return;
    let cancel = () => {};
    const sub = api.onSavesChanged((changed) => {
      if (changed !== id) return;
      cancel();
      cancel = load();
    });
    return () => {
      cancel();
      sub.then((unlisten) => unlisten()).catch(() => {});
    };
  }, [live, id, load]);

  const backUp = async () => {
    if (!live) return notify(WORKS_IN_APP);
    setBusy(true);
    try {
      const backup = await api.backUpNow(id);
      notify(
        backup
          ? `Backed up ${plural(backup.files, "file", "files")} of ${card.title}'s saves.`
          : `${card.title} has no saves to back up yet.`,
      );
    } catch (reason) {
      notify(errorText(reason));
    } finally {
      setBusy(false);
    }
  };

  const restore = async (backup: Backup) => {
    setArmed(null);
    if (!live) return notify(WORKS_IN_APP);
    setBusy(true);
    try {
      const r = await api.restoreBackup(id, backup.id);
      notify(
        r.failed.length > 0
          ? `Restored ${plural(r.files, "file", "files")}; ${r.failed.length} couldn't be: ${r.failed[0]}`
          : `Restored ${plural(r.files, "file", "files")}. What was there before is backed up too.`,
      );
    } catch (reason) {
      notify(errorText(reason));
    } finally {
      setBusy(false);
    }
  };

  const openLocation = (index: number) => {
    if (!live) return notify(WORKS_IN_APP);
    api.openSaveFolder(id, index).catch((reason) => notify(errorText(reason)));
  };

  const canBackUp = Boolean(view?.supported) && !busy && !running;
  const backUpItem: MenuItem = { label: "Back up now", disabled: !canBackUp, onSelect: () => void backUp() };

  const saveMenu = (e: ReactMouseEvent, save: SaveSlot) => {
    const where = view?.locations[save.location];
    openMenu(e, [
      { kind: "title", label: save.name ? `${save.slot}: ${save.name}` : save.slot },
      { label: "Open its folder", icon: "folder", disabled: !where?.exists, onSelect: () => openLocation(save.location) },
      backUpItem,
    ]);
  };
  const locationMenu = (e: ReactMouseEvent, index: number) => {
    const where = view!.locations[index];
    openMenu(e, [
      {
        label: "Open this folder",
        icon: "folder",
        disabled: !(where.path && where.exists),
        onSelect: () => openLocation(index),
      },
    ]);
  };
  const backupMenu = (e: ReactMouseEvent, backup: Backup) =>
    openMenu(e, [
      { kind: "title", label: `Backup, ${formatBackupTime(backup.created)}` },
      {
        label: "Restore this backup",
        disabled: busy || running,
        confirm: "Restore? What’s there now is backed up first",
        onSelect: () => void restore(backup),
      },
      backUpItem,
    ]);

  const saves = view?.saves ?? [];
  const more = saves.length - SAVES_SHOWN;
  return (
    <section className="saves" aria-label="Saves">
      <div className="saves__head">
        <h3 className="saves__title">
          Saves{saves.length > 0 && <span className="saves__count">{saves.length}</span>}
        </h3>
        {view?.supported && (
          <button type="button" className="tool tool--small" disabled={busy || running} onClick={() => void backUp()}>
            Back up now
          </button>
        )}
      </div>
      {!live && !view && <p className="saves__note">Saves and backups show in the desktop app.</p>}
      {loadError && <p className="saves__note saves__note--error">{loadError}</p>}
      {live && view && !view.located && <p className="saves__note">Locate the game's folder and Veskaro finds its saves.</p>}
      {view?.located && !view.supported && (
        <p className="saves__note">Veskaro doesn't know where this game's engine keeps saves yet.</p>
      )}
      {view?.supported && saves.length === 0 && (
        <p className="saves__note">
          {running ? "Saves appear here when you close the game." : "No saves yet. Veskaro backs them up after each time you play."}
        </p>
      )}
      {saves.length > 0 && (
        <ul className="save-grid">
          {saves.slice(0, SAVES_SHOWN).map((s) => {
            const v = saveVersion(s);
            const meta = v ? `${formatAgo(s.savedAt)} · ${v}` : formatAgo(s.savedAt);
            return (
              <li key={`${s.location}/${s.file}`} className="save" onContextMenu={(e) => saveMenu(e, s)}>
                {s.thumb ? (
                  <img className="save__thumb" src={s.thumb} alt="" draggable={false} />
                ) : (
                  <div className="save__thumb save__thumb--empty" />
                )}
                {/* A long slot, name or version can run past the save's width: each reads whole on hover. */}
                <span className="save__slot" title={s.slot}>
                  {s.slot}
                </span>
                {s.name && (
                  <span className="save__name" title={s.name}>
                    {s.name}
                  </span>
                )}
                <span className="save__meta" title={meta}>
                  {meta}
                </span>
              </li>
            );
          })}
        </ul>
      )}
      {more > 0 && <p className="saves__more">and {more} more</p>}
      {view?.supported && view.locations.length > 0 && (
        <ul className="where">
          {view.locations.map((w, i) => (
            <li key={i} className="where__line" onContextMenu={(e) => locationMenu(e, i)}>
              <span className="where__label" title={w.path ?? undefined}>
                {w.label}
              </span>
              {w.path && w.exists ? (
                <button type="button" className="link" onClick={() => openLocation(i)}>
                  Open
                </button>
              ) : (
                w.path && <span className="where__none">not saved yet</span>
              )}
            </li>
          ))}
        </ul>
      )}
      {view && view.backups.length > 0 && (
        <div className="backups">
          <h4 className="backups__title">
            Backups<span className="saves__count">{view.backups.length}</span>
          </h4>
          <ul>
            {view.backups.map((b) => (
              <li key={b.id} className="backup" onContextMenu={(e) => backupMenu(e, b)}>
                <div className="backup__text">
                  <span className="backup__time">{formatBackupTime(b.created)}</span>
                  <span className="backup__meta">
                    {backupReasonNames[b.reason]} · {plural(b.files, "file", "files")}
                    {b.version && ` · ${b.version}`}
                  </span>
                </div>
                <button
                  type="button"
                  className={armed === b.id ? "row-btn row-btn--confirm" : "row-btn"}
                  title="Puts these saves back. What's there now is backed up first."
                  disabled={busy || running}
                  onBlur={() => setArmed((a) => (a === b.id ? null : a))}
                  onClick={() => (armed === b.id ? void restore(b) : setArmed(b.id))}
                >
                  {armed === b.id ? "Click to confirm" : "Restore"}
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}
    </section>
  );
}
