import type { GameCard, OldFolder } from "../types";
import { Dialog } from "./Dialog";

interface Props {
  card: GameCard;
  folder: OldFolder;
  onCancel: () => void;
  onConfirm: () => void;
}

/**
 * Asks before an old folder goes to the Trash while no backup holds its saves. Cancel comes first
 * and takes the focus, so a hurried Enter keeps the folder.
 */
export function BinFolderDialog({ card, folder, onCancel, onConfirm }: Props) {
  return (
    <Dialog
      title={`Move ${folder.name} to the Trash?`}
      intro={`Its saves aren't backed up: ${card.title}'s saves in it would go to the Trash too, and be lost once it is emptied.`}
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
