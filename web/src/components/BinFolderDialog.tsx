import { binFolderRisk } from "../inspect";
import type { GameCard, LeftBehind } from "../types";
import { Dialog } from "./Dialog";

interface Props {
  card: GameCard;
  left: LeftBehind;
  onCancel: () => void;
  onConfirm: () => void;
}

/**
 * Asks before an old folder goes to the Trash while no backup holds its saves, or some of them.
 * Cancel comes first and takes the focus, so a hurried Enter keeps the folder.
 */
export function BinFolderDialog({ card, left, onCancel, onConfirm }: Props) {
  return (
    <Dialog
      title={`Move ${left.folder.name} to the Trash?`}
      intro={binFolderRisk(card.title, left.backup)}
      onClose={onCancel}
    >
      <div className="dialog__foot">
        <button type="button" className="act act--small" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className="act act--small act--accent" onClick={onConfirm}>
          Move it to the Trash
        </button>
      </div>
    </Dialog>
  );
}
