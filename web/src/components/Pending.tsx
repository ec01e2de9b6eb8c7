import { useEffect, useRef } from "react";

// Stand-ins for the add and folder dialogs and the settings screen, which come with the
// page's next components. They keep the shell's flags honest: what opens can be closed.

export function PendingDialog({ title, detail, onClose }: { title: string; detail?: string | null; onClose: () => void }) {
  const closeRef = useRef<HTMLButtonElement>(null);
  const closeNow = useRef(onClose);
  closeNow.current = onClose;
  useEffect(() => {
    closeRef.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.stopPropagation();
        closeNow.current();
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);
  return (
    <div className="dialog-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="dialog" role="dialog" aria-modal="true" aria-label={title}>
        <h2 className="dialog__title">{title}</h2>
        {detail && <p className="dialog__detail">{detail}</p>}
        <div className="dialog__foot">
          <button ref={closeRef} type="button" className="act act--small" onClick={onClose}>
            Close
          </button>
        </div>
      </div>
    </div>
  );
}

export function PendingSettings({ onClose }: { onClose: () => void }) {
  return (
    <section className="settings" aria-label="Settings">
      <div className="main__bar">
        <h1 className="main__title">Settings</h1>
        <button type="button" className="tool" onClick={onClose}>
          Close
        </button>
      </div>
    </section>
  );
}
