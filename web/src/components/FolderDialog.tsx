import { useEffect, useRef, useState } from "react";
import { api } from "../api";
import { errorText } from "../format";
import { isShowcase } from "../preview";
import { addButtonText, chooseHit, initialScanRows, isTicked, scanSummary, toggleRow, type ScanRow as Row } from "../scan";
import type { AddScannedResult, ScanProgress, ScanResult, SearchHit } from "../types";
import { Dialog } from "./Dialog";
import { ScanRow } from "./ScanRow";

interface Props {
  live: boolean;
  /** A dropped folder; without one the back end asks the user for a folder. */
  path: string | null;
  /** The user's home folder, shown as "~"; none while unknown. */
  home: string | null;
  onClose: () => void;
  onDone: (r: AddScannedResult) => void;
}

type Step =
  | { step: "picking" }
  | { step: "scanning"; progress: ScanProgress }
  | { step: "review"; scan: ScanResult }
  | { step: "failed"; message: string }
  | { step: "preview" };

const INTRO = "Veskaro finds the games in it, looks each one up on F95zone, and sets their folders, so Play works at once.";
const STOPPED = "Stopped. The rest weren’t looked up; search for them by hand, or add them later.";

function Scanning({ progress }: { progress: ScanProgress }) {
  const { done, total, name } = progress;
  const line = total === 0 ? "Looking through the folder…" : `Looking up ${Math.min(done + 1, total)} of ${total} on F95zone`;
  return (
    <div className="scan">
      <div className="scan__status">
        <span aria-live="polite">{line}</span>
        <button type="button" className="tool" onClick={() => void api.scanStop().catch(() => {})}>
          Stop
        </button>
      </div>
      <div className="meter" role="progressbar" aria-label="Games looked up" aria-valuemin={0} aria-valuemax={total} aria-valuenow={done}>
        <div className="meter__fill" style={{ width: total > 0 ? `${(100 * done) / total}%` : 0 }} />
      </div>
      {name && <p className="scan__name">{name}</p>}
    </div>
  );
}

/** Scans a folder of unpacked games, lets the user review what was found, and adds the picks. */
export function FolderDialog({ live, path, home, onClose, onDone }: Props) {
  const [step, setStep] = useState<Step>({ step: "picking" });
  const [rows, setRows] = useState<Row[]>([]);
  const [adding, setAdding] = useState(false);
  const [addError, setAddError] = useState<string | null>(null);
  const [searchOpen, setSearchOpen] = useState<number | null>(null);
  const stepNow = useRef(step);
  stepNow.current = step;
  // Counts the dialog's openings and closings: a scan answers only the opening that asked.
  const epoch = useRef(0);

  const scan = async (from: string | null) => {
    const asked = epoch.current;
    setStep({ step: "picking" });
    try {
      const result = await api.scanFolder(from);
      if (epoch.current !== asked) return;
      if (!result) return onClose();
      setRows(initialScanRows(result.found));
      setStep({ step: "review", scan: result });
    } catch (reason) {
      if (epoch.current === asked) setStep({ step: "failed", message: errorText(reason) });
    }
  };

  useEffect(() => {
    epoch.current++;
    if (!live) {
      if (isShowcase()) {
        void import("../sample").then(({ sampleScan }) => {
          const result = sampleScan();
          setRows(initialScanRows(result.found));
          setStep({ step: "review", scan: result });
        });
      } else {
        setStep({ step: "preview" });
      }
      return;
    }
    const sub = api.onScanProgress((progress) => {
      const s = stepNow.current.step;
      if (s === "picking" || s === "scanning") setStep({ step: "scanning", progress });
    });
    void scan(path);
    return () => {
      epoch.current++;
      sub.then((unlisten) => unlisten()).catch(() => {});
    };
    // The dialog scans once per opening.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const close = () => {
    if (adding) return;
    if (stepNow.current.step === "scanning") void api.scanStop().catch(() => {});
    onClose();
  };

  const add = async () => {
    const picks = rows.filter(isTicked).map((r) => ({ folder: r.folder, entry: r.hit!.entry }));
    if (picks.length === 0 || adding || !live) return;
    setAdding(true);
    setAddError(null);
    try {
      onDone(await api.addScanned(picks));
    } catch (reason) {
      setAddError(errorText(reason));
      setAdding(false);
    }
  };

  const choose = (key: number, hit: SearchHit) => {
    setRows((rs) => chooseHit(rs, key, hit));
    setSearchOpen(null);
  };

  const ticked = rows.filter(isTicked).length;
  let body: React.ReactNode;
  switch (step.step) {
    case "preview":
      body = <p className="error-line">Adding a folder of games works in the desktop app, not in this browser preview.</p>;
      break;
    case "picking":
      body = <p className="scan__status">Choose the folder your games are in…</p>;
      break;
    case "scanning":
      body = <Scanning progress={step.progress} />;
      break;
    case "failed":
      body = (
        <>
          <p className="error-line">{step.message}</p>
          <div className="dialog__foot">
            <button type="button" className="act act--small" onClick={close}>
              Cancel
            </button>
            <button type="button" className="act act--small act--accent" onClick={() => void scan(null)} data-primary>
              Choose another folder…
            </button>
          </div>
        </>
      );
      break;
    case "review": {
      const problem = step.scan.error ?? (step.scan.stopped ? STOPPED : null);
      body = (
        <>
          {problem && <p className="error-line">{problem}</p>}
          {rows.length > 0 && (
            <ul className="hits hits--scan" aria-label="Games found">
              {rows.map((r) => (
                <ScanRow
                  key={r.key}
                  row={r}
                  searching={searchOpen === r.key}
                  onToggle={() => setRows((rs) => toggleRow(rs, r.key))}
                  onSearch={() => setSearchOpen((k) => (k === r.key ? null : r.key))}
                  onChoose={(hit) => choose(r.key, hit)}
                />
              ))}
            </ul>
          )}
          {addError && <p className="error-line">{addError}</p>}
          <div className="dialog__foot">
            {rows.length > 0 && (
              <span className="dialog__count">
                {ticked} of {rows.length} ticked
              </span>
            )}
            <button type="button" className="act act--small" disabled={adding} onClick={close}>
              {rows.length > 0 ? "Cancel" : "Close"}
            </button>
            {rows.length > 0 && (
              <button
                type="button"
                className="act act--small act--accent"
                disabled={ticked === 0 || adding}
                onClick={() => void add()}
                data-primary
              >
                {addButtonText(rows, adding)}
              </button>
            )}
          </div>
        </>
      );
      break;
    }
  }

  // The summary may shorten the folder; its whole path shows on hover.
  const intro = step.step === "review" ? <span title={step.scan.dir}>{scanSummary(step.scan, rows.length, home)}</span> : INTRO;
  return (
    <Dialog
      title="Add a folder of games"
      intro={intro}
      wide
      step={step.step}
      onClose={close}
      onEscape={() => {
        if (searchOpen === null) return false;
        setSearchOpen(null);
        return true;
      }}
    >
      {body}
    </Dialog>
  );
}
