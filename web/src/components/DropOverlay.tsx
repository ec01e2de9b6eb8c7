import { Icon } from "./Icon";

/** Shown while a drag with files is over the window. */
export function DropOverlay() {
  return (
    <div className="drop" aria-hidden="true">
      <div className="drop__box">
        <Icon name="folder" size={28} />
        <span>Drop a folder to add the games in it</span>
      </div>
    </div>
  );
}
