import type { CSSProperties } from "react";
import { engineChips, statusChips, type ChipStyle } from "../lists";
import type { DevStatus, Engine } from "../types";

function Chip({ chip }: { chip: ChipStyle }) {
  return (
    <span className="prefix" title={chip.text} style={{ "--p-bg": chip.bg, "--p-fg": chip.fg } as CSSProperties}>
      {chip.text}
    </span>
  );
}

/** The chip of an engine; an engine this page does not know shows as "Others". */
export const engineChipOf = (engine: Engine): ChipStyle => engineChips[engine] ?? engineChips.other;

export function EngineChip({ engine }: { engine: Engine }) {
  return <Chip chip={engineChipOf(engine)} />;
}

/** The development-status chip; none while the game is ongoing. */
export function StatusChip({ devStatus }: { devStatus: DevStatus }) {
  const status = statusChips[devStatus];
  return status ? <Chip chip={status} /> : null;
}

/** The engine chip and, unless the game is ongoing, its development-status chip. */
export function Prefixes({ engine, devStatus }: { engine: Engine; devStatus: DevStatus }) {
  return (
    <span className="prefixes">
      <EngineChip engine={engine} />
      <StatusChip devStatus={devStatus} />
    </span>
  );
}
