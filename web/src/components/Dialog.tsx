import { useEffect, useRef, type ReactNode } from "react";

interface Props {
  title: string;
  /** The line under the heading. */
  intro?: ReactNode;
  wide?: boolean;
  /** Asked on Escape, Cancel and a press on the dimmed page. */
  onClose: () => void;
  /** Escape does this instead of closing when it returns true. */
  onEscape?: () => boolean;
  children: ReactNode;
}

/** A modal dialog over the dimmed page; Escape never reaches the page's shortcuts. */
export function Dialog({ title, intro, wide, onClose, onEscape, children }: Props) {
  const handlers = useRef({ onClose, onEscape });
  handlers.current = { onClose, onEscape };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.stopPropagation();
      e.preventDefault();
      if (handlers.current.onEscape?.()) return;
      handlers.current.onClose();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);
  return (
    <div className="dialog-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className={wide ? "dialog dialog--wide" : "dialog"} role="dialog" aria-modal="true" aria-label={title}>
        <div className="dialog__head">
          <h2 className="dialog__title">{title}</h2>
          {intro && <p className="dialog__intro">{intro}</p>}
        </div>
        {children}
      </div>
    </div>
  );
}
