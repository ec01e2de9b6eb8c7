import { useEffect, useLayoutEffect, useRef, useState, type MouseEvent, type ReactNode } from "react";
import { dialogReturn, giveFocusBack, holdTab, setDialogReturn, tabStops } from "../focus";

interface Props {
  title: string;
  /** The line under the heading. */
  intro?: ReactNode;
  wide?: boolean;
  /** Asked on Escape, Cancel and a press on the dimmed page. */
  onClose: () => void;
  /** Escape does this instead of closing when it returns true. */
  onEscape?: () => boolean;
  /**
   * Names the dialog's step: when it changes with the focus on no control inside (on the box, or
   * gone with a control of the last step), its primary control takes it, else its first stop.
   */
  step?: string;
  children: ReactNode;
}

/**
 * A modal dialog over the dimmed page: Tab stays inside it, Escape never reaches the page's
 * shortcuts, and the focus goes back to what had it once the dialog closes.
 */
export function Dialog({ title, intro, wide, onClose, onEscape, step, children }: Props) {
  const ref = useRef<HTMLDivElement>(null);
  // Read while rendering, before a field inside takes the focus as it mounts.
  const [back] = useState(dialogReturn);
  const handlers = useRef({ onClose, onEscape });
  handlers.current = { onClose, onEscape };
  useEffect(() => {
    const box = ref.current;
    if (box && !box.contains(document.activeElement)) (tabStops(box)[0] ?? box).focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Tab" && ref.current) return holdTab(e, ref.current);
      if (e.key !== "Escape") return;
      e.stopPropagation();
      e.preventDefault();
      if (handlers.current.onEscape?.()) return;
      handlers.current.onClose();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);
  // A new step whose focus is on no control inside: its primary control takes it, else its first
  // stop. The first step's focus is set as the dialog opens, above.
  const shownStep = useRef(step);
  useLayoutEffect(() => {
    const box = ref.current;
    if (!box || shownStep.current === step) return;
    shownStep.current = step;
    const active = document.activeElement;
    if (active && active !== box && box.contains(active)) return;
    const primary = box.querySelector<HTMLElement>("[data-primary]:not(:disabled)");
    (primary ?? tabStops(box)[0])?.focus();
  }, [step]);
  // Focus that leaves the dialog all the same (a Shift+Tab the host delivers without its
  // modifier, a click on the window's own buttons) comes back to the end it left from. Removed
  // before the focus is given back below.
  useLayoutEffect(() => {
    let lastInside: Element | null = null;
    const onFocusIn = (e: FocusEvent) => {
      const box = ref.current;
      if (!box || !(e.target instanceof Element)) return;
      if (box.contains(e.target)) {
        lastInside = e.target;
        return;
      }
      const stops = tabStops(box);
      const back = lastInside === stops[0] ? stops[stops.length - 1] : stops[0];
      (back ?? box).focus();
    };
    document.addEventListener("focusin", onFocusIn, true);
    return () => document.removeEventListener("focusin", onFocusIn, true);
  }, []);
  // Given back while the dialog is still in the page, before anything that opens next takes it.
  // A dialog opened from this one reads where to go on from here.
  useLayoutEffect(() => {
    const box = ref.current;
    if (box) setDialogReturn(box, back);
    return () => {
      if (box) setDialogReturn(box, null);
      giveFocusBack(back);
    };
  }, [back]);
  // A press on the dimmed page closes the dialog without moving the focus to the page's body.
  const pressBeside = (e: MouseEvent) => {
    if (e.target !== e.currentTarget) return;
    e.preventDefault();
    onClose();
  };
  return (
    <div className="dialog-backdrop" onMouseDown={pressBeside}>
      <div ref={ref} className={wide ? "dialog dialog--wide" : "dialog"} role="dialog" aria-modal="true" aria-label={title} tabIndex={-1}>
        <div className="dialog__head">
          <h2 className="dialog__title">{title}</h2>
          {intro && <p className="dialog__intro">{intro}</p>}
        </div>
        {children}
      </div>
    </div>
  );
}
