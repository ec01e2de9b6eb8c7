import { useEffect, useState } from "react";
import { api, type Unlisten } from "../api";

/** Minimise, maximise or restore, and close, drawn by the page itself. */
export function WindowControls() {
  const [maximized, setMaximized] = useState(false);
  const [focused, setFocused] = useState(true);

  useEffect(() => {
    if (!api.window.available()) return;
    let ended = false;
    const ask = () =>
      api.window
        .isMaximized()
        .then((m) => !ended && setMaximized(m))
        .catch(() => {});
    void ask();
    const subs: Promise<Unlisten>[] = [
      api.window.onResized(() => void ask()),
      api.window.onFocusChanged((f) => !ended && setFocused(Boolean(f))),
    ];
    return () => {
      ended = true;
      for (const sub of subs) sub.then((u) => u()).catch(() => {});
    };
  }, []);

  const run = (op: () => Promise<void>) => () => {
    if (api.window.available()) op().catch(() => {});
  };

  return (
    <div className={focused ? "winctl" : "winctl winctl--blurred"} role="group" aria-label="Window">
      <button type="button" className="winctl__btn" tabIndex={-1} aria-label="Minimize" title="Minimize" onClick={run(api.window.minimize)}>
        <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true">
          <path d="M0 5.5h10" />
        </svg>
      </button>
      <button
        type="button"
        className="winctl__btn"
        tabIndex={-1}
        aria-label={maximized ? "Restore down" : "Maximize"}
        title={maximized ? "Restore down" : "Maximize"}
        onClick={run(api.window.toggleMaximize)}
      >
        {maximized ? (
          <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true">
            <path d="M0.5 2.5h7v7h-7zM2.5 2.5v-2h7v7h-2" />
          </svg>
        ) : (
          <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true">
            <path d="M0.5 0.5h9v9h-9z" />
          </svg>
        )}
      </button>
      <button
        type="button"
        className="winctl__btn winctl__btn--close"
        tabIndex={-1}
        aria-label="Close to the tray"
        title="Close to the tray"
        onClick={run(api.window.close)}
      >
        <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true">
          <path d="M0.5 0.5l9 9M9.5 0.5l-9 9" />
        </svg>
      </button>
    </div>
  );
}
