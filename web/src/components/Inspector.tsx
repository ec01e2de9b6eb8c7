import type { ReactNode } from "react";
import type { GameActions } from "../actions";
import { formatAgo, formatPlaytime, formatThreadDate, localEngineNames, shortPath } from "../format";
import { primaryActionOf } from "../lists";
import type { GameCard, OldFolder } from "../types";
import { Cover } from "./Cover";
import { Icon } from "./Icon";
import { MiniStars } from "./MiniStars";
import { Prefixes } from "./Prefixes";
import { StandingChip } from "./StandingChip";

const ENGINE_NAMES: Record<GameCard["engine"], string> = {
  renPy: "Ren'Py",
  rpgMaker: "RPG Maker",
  unity: "Unity",
  unreal: "Unreal",
  html: "HTML",
  godot: "Godot",
  wolfRpg: "Wolf RPG",
  java: "Java",
  qsp: "QSP",
  flash: "Flash",
  other: "Other",
};

const DEV_STATUS_NAMES: Record<GameCard["devStatus"], string> = {
  ongoing: "In development",
  onHold: "On hold",
  completed: "Completed",
  abandoned: "Abandoned",
};

function onDiskVersion(card: GameCard): string | null {
  const s = card.standing;
  switch (s.kind) {
    case "updateAvailable":
      return s.installed;
    case "newToPlay":
    case "caughtUp":
      return s.version;
    case "notInstalled":
      return null;
    default:
      return card.latestVersion;
  }
}

function Fact({ caption, children, mono }: { caption: string; children: ReactNode; mono?: boolean }) {
  return (
    <>
      <dt>{caption}</dt>
      <dd className={mono ? "facts__value facts__value--mono" : "facts__value"}>{children}</dd>
    </>
  );
}

/** The right-hand pane: the shown game at a glance, with its main actions. */
interface Props {
  game: GameCard | null;
  actions: GameActions;
  /** The old folder a folder change left behind for this game, if any. */
  oldFolder: OldFolder | null;
}

export function Inspector({ game, actions }: Props) {
  if (!game) {
    return (
      <aside className="inspector inspector--empty" aria-label="Game details">
        <p className="inspector__none">Select a game to see its details.</p>
      </aside>
    );
  }
  const action = primaryActionOf(game);
  const disk = onDiskVersion(game);
  return (
    <aside className="inspector" aria-label={`${game.title} details`} data-game={game.id}>
      <div className="inspector__scroll">
        <Cover key={game.id} id={game.id} title={game.title} url={game.cover} className="cover--inspector" />
        <div className="inspector__head">
          <Prefixes engine={game.engine} devStatus={game.devStatus} />
          <h2 className="inspector__title">{game.title}</h2>
          <p className="inspector__by">by {game.developer || "unknown developer"}</p>
          {(game.rating > 0 || game.labels.length > 0) && (
            <div className="inspector__tags">
              {game.rating > 0 && <MiniStars value={game.rating} size={13} />}
              {game.labels.map((l) => (
                <span key={l} className="label-chip">
                  <Icon name="tag" size={10} />
                  {l}
                </span>
              ))}
            </div>
          )}
        </div>
        <div className="inspector__state">
          <StandingChip kind={game.standing.kind} running={game.running} />
        </div>
        <button
          type="button"
          className={`act act--${action.tone} act--wide`}
          disabled={game.running}
          onClick={() => actions.act(game)}
        >
          <Icon name={action.icon} />
          {action.label}
        </button>
        <div className="inspector__tools">
          <button type="button" className="tool" onClick={() => actions.openThread(game)}>
            <Icon name="external" size={14} />
            Open thread
          </button>
          {game.folder ? (
            <button type="button" className="tool" onClick={() => actions.openFolder(game)}>
              <Icon name="folder" size={14} />
              Open folder
            </button>
          ) : (
            <button type="button" className="tool" onClick={() => void actions.locate(game)}>
              <Icon name="folder" size={14} />
              Locate…
            </button>
          )}
        </div>
        <dl className="facts">
          <Fact caption="Played">{game.playtimeSecs > 0 ? formatPlaytime(game.playtimeSecs) : "Not yet"}</Fact>
          <Fact caption="Last played">{game.lastPlayed != null ? formatAgo(game.lastPlayed) : "Never"}</Fact>
          <Fact caption="Latest" mono>
            {game.latestVersion}
          </Fact>
          <Fact caption="On disk" mono>
            {disk ?? "Not installed"}
          </Fact>
          <Fact caption="Folder">
            {game.folder ? <span title={game.folder}>{shortPath(game.folder)}</span> : "—"}
          </Fact>
          <Fact caption="Engine">
            {game.localEngine ? localEngineNames[game.localEngine] : ENGINE_NAMES[game.engine]}
          </Fact>
          <Fact caption="Thread updated">{game.threadUpdated ? formatThreadDate(game.threadUpdated) : "Unknown"}</Fact>
          <Fact caption="Development">{DEV_STATUS_NAMES[game.devStatus]}</Fact>
        </dl>
      </div>
    </aside>
  );
}
