import type { ReactNode } from "react";
import type { PillTone } from "../../updates";

/** A settings card: a title line (with an optional pill) and its body. */
export function Card({
  title,
  pill,
  className,
  children,
}: {
  title: string;
  pill?: ReactNode;
  className?: string;
  children: ReactNode;
}) {
  return (
    <section className={className ? `card ${className}` : "card"} aria-label={title}>
      <div className="card__head">
        <h2 className="card__title">{title}</h2>
        {pill}
      </div>
      {children}
    </section>
  );
}

export function Pill({ tone, children }: { tone: PillTone; children: ReactNode }) {
  return <span className={`pill pill--${tone}`}>{children}</span>;
}

/** An on/off switch with its label and a hint under it. */
export function Switch({
  on,
  label,
  hint,
  onToggle,
}: {
  on: boolean;
  label: string;
  hint: ReactNode;
  onToggle: (on: boolean) => void;
}) {
  return (
    <div className="card__switch">
      <button type="button" role="switch" aria-checked={on} aria-label={label} className="switch" onClick={() => onToggle(!on)}>
        <span className="switch__knob" />
      </button>
      <div className="card__switch-text">
        <span className="card__switch-label" onClick={() => onToggle(!on)}>
          {label}
        </span>
        <span className="card__hint">{hint}</span>
      </div>
    </div>
  );
}

export function Faint({ children }: { children: ReactNode }) {
  return <p className="card__faint">{children}</p>;
}
