import { useLayoutEffect, useRef, useState, type ReactNode } from "react";
import type { GameActions, Notify } from "../actions";
import { detailsGoing, detailsShown, focusDetailsHeading, paneDrawn } from "../focus";
import { formatAgo, formatPlaytime, formatSize, formatThreadDate, localEngineNames } from "../format";
import {
  devStatusNames,
  engineNames,
  oldFolderSavesLine,
  oldSavesAtRisk,
  onDiskVersion,
  primaryLabel,
  secondaryAction,
  stateLine,
} from "../inspect";
import { primaryActionOf } from "../lists";
import type { GameCard, LeftBehind } from "../types";
import { Cover } from "./Cover";
import { FolderPath } from "./FolderPath";
import { Icon } from "./Icon";
import { LabelButton } from "./LabelButton";
import { Prefixes } from "./Prefixes";
import { RatingStars } from "./RatingStars";
import { SavesPanel } from "./SavesPanel";
import { StandingChip } from "./StandingChip";
import { VersionValue } from "./VersionValue";

interface FactProps {
  caption: string;
  children: ReactNode;
  mono?: boolean;
  /** The whole value on hover, for one the column may cut. */
  hover?: string;
  /** A value too long for the column, on a line of its own below the caption's. */
  below?: ReactNode;
}

function Fact({ caption, children, mono, hover, below }: FactProps) {
  return (
    <>
      <dt>{caption}</dt>
      {below && <dd className="facts__below">{below}</dd>}
      <dd className={mono ? "facts__value facts__value--mono" : "facts__value"} title={hover}>
        {children}
      </dd>
    </>
  );
}

function SecondaryAction({ card, actions }: { card: GameCard; actions: GameActions }) {
  const s = secondaryAction(card);
  const run = () => void actions[s.kind](card);
  return (
    <LabelButton
      type="button"
      className="tool tool--wide"
      title={s.title}
      onClick={run}
      label={s.label}
      icon={s.icon && <Icon name={s.icon} size={14} />}
      textClass="tool__text"
    />
  );
}

interface OldFolderProps {
  card: GameCard;
  actions: GameActions;
  left: LeftBehind;
  onAskBin: (card: GameCard, left: LeftBehind) => void;
}

function OldFolderNotice({ card, actions, left, onAskBin }: OldFolderProps) {
  const { folder, backup } = left;
  // Without a backup of its saves the folder may hold their only copy: the user is asked first.
  const bin = () => (oldSavesAtRisk(backup) ? onAskBin(card, left) : void actions.binOldFolder(card));
  // The notice goes once the folder is binned or kept: the focus on its buttons goes to the
  // pane's heading rather than to the page's body.
  const ref = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const box = ref.current;
    return () => {
      if (box?.contains(document.activeElement)) focusDetailsHeading();
    };
  }, []);
  return (
    <div className="leftover" ref={ref}>
      <p>
        The old version is still on disk:{" "}
        <b className="leftover__name" title={folder.path}>
          {folder.name}
        </b>
        {folder.bytes > 0 && `, ${formatSize(folder.bytes)}`}.{" "}
        {oldSavesAtRisk(backup) ? <span className="leftover__risk">{oldFolderSavesLine(backup)}</span> : oldFolderSavesLine(backup)}
      </p>
      <div className="leftover__actions">
        <button type="button" className="tool" disabled={card.running} onClick={bin}>
          <Icon name="bin" size={14} />
          Move it to the Trash
        </button>
        <button type="button" className="link" onClick={() => actions.keepOldFolder(card)}>
          Keep it
        </button>
      </div>
    </div>
  );
}

/**
 * One game's details, made anew for each game: they start at the top, and the notes and the
 * removal start afresh. When they go holding the focus (another game shows, or theirs left the
 * list), the next game's heading takes it rather than the page's body.
 */
function Details({ children }: { children: ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const box = ref.current!;
    const pane = box.parentElement;
    detailsShown(pane, box);
    return () => detailsGoing(pane, box);
  }, []);
  return (
    <div className="inspector__scroll" ref={ref}>
      {children}
    </div>
  );
}

function Notes({ card, actions }: { card: GameCard; actions: GameActions }) {
  return (
    <label className="notes">
      <span className="notes__caption">Notes</span>
      <textarea
        className="notes__field"
        rows={3}
        defaultValue={card.notes}
        placeholder="Routes, saves, what to try next…"
        onBlur={(e) => {
          const text = e.currentTarget.value;
          if (text.trim() !== card.notes) actions.setNotes(card, text);
        }}
      />
    </label>
  );
}

function RemoveLink({ card, actions }: { card: GameCard; actions: GameActions }) {
  const [armed, setArmed] = useState(false);
  return (
    <button
      type="button"
      className={armed ? "link remove remove--armed" : "link remove"}
      onBlur={() => setArmed(false)}
      onClick={() => (armed ? actions.remove(card) : setArmed(true))}
    >
      {armed ? `Click again to remove ${card.title}` : "Remove from library"}
    </button>
  );
}

interface Props {
  game: GameCard | null;
  actions: GameActions;
  live: boolean;
  notify: Notify;
  /** The old folder a folder change left behind for this game, if any. */
  oldFolder: LeftBehind | null;
  /** Asks the user before the old folder goes to the Trash with saves no backup holds. */
  onAskBin: (card: GameCard, left: LeftBehind) => void;
  /** Nothing to say yet: the library is being read, or its list has not shown. */
  pending?: boolean;
  /** The user's home folder, shown as "~"; none while unknown. */
  home: string | null;
}

/** The right-hand pane: everything about the shown game, with what can be done to it. */
export function Inspector({ game, actions, live, notify, oldFolder, onAskBin, pending = false, home }: Props) {
  const ref = useRef<HTMLElement>(null);
  // Runs after the details' own effects: a focus they didn't take goes near the pane.
  useLayoutEffect(() => paneDrawn(ref.current, pending));
  if (pending) return <aside ref={ref} className="inspector inspector--empty" aria-label="Game details" aria-busy="true" />;
  if (!game) {
    return (
      <aside ref={ref} className="inspector inspector--empty" aria-label="Game details">
        <p className="inspector__none">Select a game to see its details.</p>
      </aside>
    );
  }
  const action = primaryActionOf(game);
  const disk = onDiskVersion(game);
  const kind = game.standing.kind;
  const offerNotInstalled = (kind === "newToPlay" || kind === "updateAvailable") && !game.running;
  return (
    <aside ref={ref} className="inspector" aria-label={`${game.title} details`} data-game={game.id}>
      <Details key={game.id}>
        <Cover id={game.id} title={game.title} url={game.cover} className="cover--inspector" />
        <div className="inspector__head">
          <Prefixes engine={game.engine} devStatus={game.devStatus} />
          {/* After a folder change the focus comes here, where Enter does nothing. */}
          <h2 className="inspector__title" tabIndex={-1}>
            {game.title}
          </h2>
          <p className="inspector__by">by {game.developer || "unknown developer"}</p>
          <div className="inspector__tags">
            <RatingStars value={game.rating} onRate={(n) => actions.setRating(game, n)} />
            {game.labels.map((l) => (
              <span key={l} className="label-chip">
                <Icon name="tag" size={10} />
                {l}
              </span>
            ))}
          </div>
        </div>
        <div className="inspector__state">
          <StandingChip kind={kind} running={game.running} />
          <p className="inspector__state-line">{stateLine(game)}</p>
          {offerNotInstalled && (
            <button type="button" className="link inspector__not-here" onClick={() => actions.markNotInstalled(game)}>
              {game.folder ? "Deleted it? Mark as not installed" : "Not on this computer? Mark as not installed"}
            </button>
          )}
        </div>
        <div className="inspector__do">
          <LabelButton
            type="button"
            className={`act act--${action.tone} act--wide`}
            disabled={game.running}
            onClick={() => actions.act(game)}
            label={primaryLabel(game)}
            icon={<Icon name={action.icon} />}
            textClass="act__text"
          />
          <SecondaryAction card={game} actions={actions} />
        </div>
        {oldFolder && <OldFolderNotice card={game} actions={actions} left={oldFolder} onAskBin={onAskBin} />}
        <div className="inspector__tools">
          <button type="button" className="tool" onClick={() => actions.openThread(game)}>
            <Icon name="external" size={14} />
            <span className="tool__text" title="Open thread">Open thread</span>
          </button>
          {game.folder ? (
            <button type="button" className="tool" onClick={() => actions.openFolder(game)}>
              <Icon name="folder" size={14} />
              <span className="tool__text" title="Open folder">Open folder</span>
            </button>
          ) : (
            <button type="button" className="tool" onClick={() => void actions.locate(game)}>
              <Icon name="folder" size={14} />
              <span className="tool__text" title="Locate…">Locate…</span>
            </button>
          )}
        </div>
        <SavesPanel card={game} live={live} notify={notify} />
        <Notes card={game} actions={actions} />
        <dl className="facts">
          <Fact caption="Played">{game.playtimeSecs > 0 ? formatPlaytime(game.playtimeSecs) : "Not yet"}</Fact>
          <Fact caption="Last played">{game.lastPlayed != null ? formatAgo(game.lastPlayed) : "Never"}</Fact>
          {/* Where the two differ, each keeps what tells it from the other. */}
          <Fact caption="Latest" mono hover={game.latestVersion}>
            {disk && disk !== game.latestVersion ? <VersionValue version={game.latestVersion} other={disk} /> : game.latestVersion}
          </Fact>
          <Fact caption="On disk" mono hover={disk ?? undefined}>
            {disk && disk !== game.latestVersion ? <VersionValue version={disk} other={game.latestVersion} /> : (disk ?? "Not installed")}
          </Fact>
          <Fact caption="Folder" below={game.folder && <FolderPath path={game.folder} home={home} />}>
            <button type="button" className="link" onClick={() => void actions.locate(game)}>
              {game.folder ? "Change" : "Locate…"}
            </button>
          </Fact>
          <Fact caption="Engine">{game.localEngine ? localEngineNames[game.localEngine] : engineNames[game.engine]}</Fact>
          <Fact caption="Thread updated">{game.threadUpdated ? formatThreadDate(game.threadUpdated) : "Unknown"}</Fact>
          <Fact caption="Development">{devStatusNames[game.devStatus]}</Fact>
          {game.muted && <Fact caption="Updates">Muted in F95Checker</Fact>}
          <Fact caption="Thread" mono>
            #{game.id}
          </Fact>
        </dl>
        <RemoveLink card={game} actions={actions} />
      </Details>
    </aside>
  );
}
