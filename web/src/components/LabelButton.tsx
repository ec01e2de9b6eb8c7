import { useLayoutEffect, useRef, useState, type ButtonHTMLAttributes, type ReactNode } from "react";
import { labelText, type VersionLabel } from "../inspect";
import { fitLabel } from "./fitLabel";

interface Props extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "children"> {
  label: VersionLabel;
  icon: ReactNode;
  /** The class of the label's text, which cuts it with an ellipsis where even its least doesn't fit. */
  textClass: string;
}

/**
 * A button on one line whose label fits its width as drawn: the version in it gives way first,
 * keeping what tells it apart, then the words. A cut label reads whole on hover (unless the
 * button says more there) and to assistive technology.
 */
export function LabelButton({ label, icon, textClass, title, ...rest }: Props) {
  const whole = labelText(label);
  const button = useRef<HTMLButtonElement>(null);
  const probe = useRef<HTMLSpanElement>(null);
  const [fit, setFit] = useState({ text: whole, cut: false });
  const { before, version, other, after } = label;

  useLayoutEffect(() => {
    const b = button.current;
    const measure = probe.current;
    if (!b || !measure) return;
    const place = () => {
      const style = getComputedStyle(b);
      const glyph = b.querySelector(":scope > .icon");
      const room =
        b.clientWidth -
        parseFloat(style.paddingLeft) -
        parseFloat(style.paddingRight) -
        (glyph ? glyph.getBoundingClientRect().width + parseFloat(style.columnGap) : 0);
      const { text, cut } = fitLabel({ before, version, other, after }, measure, room);
      setFit((was) => (was.text === text && was.cut === cut ? was : { text, cut }));
    };
    place();
    const watch = new ResizeObserver(place);
    watch.observe(b);
    return () => watch.disconnect();
  }, [before, version, other, after]);

  return (
    <button ref={button} {...rest} aria-label={whole} title={title ?? (fit.cut ? whole : undefined)}>
      {icon}
      <span className={textClass}>{fit.text}</span>
      <span ref={probe} className="fit-probe" aria-hidden="true" />
    </button>
  );
}
