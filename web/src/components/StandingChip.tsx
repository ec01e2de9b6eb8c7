import { standingLabels } from "../lists";
import type { StandingKind } from "../types";
import { Stamp } from "./Stamp";

/** The standing's label, or "Playing" while the game runs. */
export function StandingChip({ kind, running }: { kind: StandingKind; running: boolean }) {
  if (running) {
    return (
      <span className="standing standing--running">
        <span className="live" aria-hidden="true" />
        <span className="standing__text">Playing</span>
      </span>
    );
  }
  return (
    <span className={`standing standing--${kind}`}>
      {kind === "completed" && <Stamp />}
      <span className="standing__text" title={standingLabels[kind]}>
        {standingLabels[kind]}
      </span>
    </span>
  );
}
