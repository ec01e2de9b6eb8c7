import { runWithNotice, type Notify } from "../../actions";
import { api } from "../../api";
import { useAnswer } from "../../shell/useAnswer";
import { releaseNoteBlocks, updateLine, updatePill } from "../../updates";
import type { UpdateStatus, WhatsNew } from "../../types";
import { Icon } from "../Icon";
import { Card, Faint, Pill, Switch } from "./Card";

export function UpdatePill({ status }: { status: UpdateStatus }) {
  const pill = updatePill(status);
  return pill && <Pill tone={pill.tone}>{pill.text}</Pill>;
}

export function ReleaseNotes({ title, notes }: { title: string; notes: string }) {
  return (
    <div className="release-notes">
      <h3 className="release-notes__title">{title}</h3>
      {releaseNoteBlocks(notes).map((b, i) =>
        b.kind === "list" ? (
          <ul key={i}>
            {b.items.map((item, j) => (
              <li key={j}>{item}</li>
            ))}
          </ul>
        ) : (
          <p key={i}>{b.text}</p>
        ),
      )}
    </div>
  );
}

interface Props {
  live: boolean;
  notify: Notify;
  status: UpdateStatus | null;
  onUpdate: (s: UpdateStatus) => void;
  onRestart: () => void;
  /** The host the back end asks for new versions, once it has said. */
  releaseHost: string | null;
}

/** The program's own version, its self-update, and what is new in it. */
export function UpdateCard({ live, notify, status, onUpdate, onRestart, releaseHost }: Props) {
  const [whatsNew] = useAnswer<WhatsNew | null>(live, api.whatsNew);

  if (!live || !status) {
    return (
      <Card title="Veskaro">
        <Faint>Updates are shown in the desktop app.</Faint>
      </Card>
    );
  }

  const phase = status.phase;
  const check = async () => {
    onUpdate({ ...status, phase: { state: "checking" } });
    const answer = await runWithNotice(notify, () => api.checkForUpdate());
    if (answer) onUpdate(answer);
  };
  const setAuto = async (on: boolean) => {
    const answer = await runWithNotice(notify, () => api.setUpdateAuto(on));
    if (answer) onUpdate(answer);
  };

  let body: React.ReactNode;
  if (phase.state === "ready") {
    body = (
      <>
        <p className="card__text">
          Veskaro {phase.version} is downloaded and its signature checked. Restarting installs it in a few seconds; your
          library, saves and settings stay as they are.
        </p>
        <div className="card__row">
          <button type="button" className="act act--small act--amber" onClick={onRestart}>
            <Icon name="refresh" size={15} />
            Restart to update to {phase.version}
          </button>
        </div>
        {phase.notes && <ReleaseNotes title={`What's new in ${phase.version}`} notes={phase.notes} />}
      </>
    );
  } else {
    const busy = phase.state === "checking" || phase.state === "downloading";
    body = (
      <>
        <div className="card__row card__row--spread">
          <p className="card__text">{updateLine(status)}</p>
          <button type="button" className="act act--small" disabled={busy} onClick={() => void check()}>
            <Icon name="refresh" size={15} />
            {phase.state === "failed" ? "Try again" : "Check for updates"}
          </button>
        </div>
        {phase.state === "downloading" && (
          <div
            className="meter"
            role="progressbar"
            aria-label={`Downloading Veskaro ${phase.version}`}
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={phase.percent ?? undefined}
          >
            <div className="meter__fill" style={{ width: `${phase.percent ?? 8}%` }} />
          </div>
        )}
        {whatsNew?.notes && <ReleaseNotes title={`What's new in ${whatsNew.version}`} notes={whatsNew.notes} />}
      </>
    );
  }

  return (
    <Card
      title={`Veskaro ${status.current}`}
      pill={<UpdatePill status={status} />}
      className={phase.state === "ready" ? "card--ready" : undefined}
    >
      {body}
      <Switch
        on={status.auto}
        label="Download new versions automatically"
        hint={`Veskaro asks ${releaseHost ?? "its release site"} for a new version when it starts and every six hours, and installs one only when you restart. Nothing about you or your library is sent, and every update is signed.`}
        onToggle={(on) => void setAuto(on)}
      />
    </Card>
  );
}
