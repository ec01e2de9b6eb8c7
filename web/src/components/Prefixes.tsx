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

/** The engine chip and, unless the game is ongoing, its development-status chip. */
export function Prefixes({ engine, devStatus }: { engine: Engine; devStatus: DevStatus }) {
  const status = statusChips[devStatus];
  return (
    <span className="prefixes">
      <Chip chip={engineChips[engine] ?? engineChips.other} />
      {status && <Chip chip={status} />}
    </span>
  );
}
