import { runWithNotice, type Notify } from "../actions";
import { api } from "../api";
import type { AppInfo, UpdateStatus } from "../types";
import { Icon } from "./Icon";
import { BrowserExtensionCard } from "./settings/BrowserExtensionCard";
import { Card, Faint } from "./settings/Card";
import { F95CheckerCard } from "./settings/F95CheckerCard";
import { UpdateCard } from "./settings/UpdateCard";

function LibraryCard({ live, notify, info }: { live: boolean; notify: Notify; info: AppInfo | null }) {
  return (
    <Card title="Your library">
      <p className="card__text">
        Your games, play history, covers and save backups are kept on this computer only. Start at login is in the tray
        icon's menu.
      </p>
      {live && info ? (
        <div className="card__path-row">
          <span className="card__path" title={info.dataDir}>
            {info.dataDir}
          </span>
          <button type="button" className="tool" onClick={() => void runWithNotice(notify, () => api.openDataFolder())}>
            <Icon name="folder" size={14} />
            Open folder
          </button>
        </div>
      ) : (
        <Faint>Shown in the desktop app.</Faint>
      )}
    </Card>
  );
}

interface Props {
  live: boolean;
  notify: Notify;
  /** Shows the list of all games. */
  onDone: () => void;
  updateStatus: UpdateStatus | null;
  onUpdate: (s: UpdateStatus) => void;
  onRestartToUpdate: () => void;
  /** The back end's account of itself, once it has answered. */
  appInfo: AppInfo | null;
}

/** The settings screen: cards in place of the list and the inspector. */
export function SettingsView({ live, notify, onDone, updateStatus, onUpdate, onRestartToUpdate, appInfo }: Props) {
  const update = (
    <UpdateCard
      key="update"
      live={live}
      notify={notify}
      status={updateStatus}
      onUpdate={onUpdate}
      onRestart={onRestartToUpdate}
      releaseHost={appInfo?.releaseHost || null}
    />
  );
  const ready = updateStatus?.phase.state === "ready";
  return (
    <main className="settings" aria-label="Settings">
      <div className="main__bar">
        <h1 className="main__title">Settings</h1>
      </div>
      <div className="settings__body">
        <div className="settings__cards">
          {ready && update}
          <F95CheckerCard key="f95checker" live={live} notify={notify} onDone={onDone} />
          <BrowserExtensionCard key="extension" live={live} notify={notify} />
          <LibraryCard key="library" live={live} notify={notify} info={appInfo} />
          {!ready && update}
        </div>
      </div>
    </main>
  );
}
