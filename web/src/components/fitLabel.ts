import { type VersionLabel } from "../inspect";
import { fitVersion } from "../versionCut";

export interface FittedLabel {
  text: string;
  /** Whether `text` is less than the whole label, or more than the room holds even so. */
  cut: boolean;
}

/**
 * The widest form of `label` that `room` px hold as `probe` draws it: the version gives way
 * first, keeping what tells it from the other, and the words only where even its least doesn't
 * fit. `probe` is an unseen element in the label's font (.fit-probe).
 */
export function fitLabel(label: VersionLabel, probe: HTMLElement, room: number): FittedLabel {
  const { before, version, other, after } = label;
  const fits = (form: string) => {
    probe.textContent = before + form + after;
    return probe.getBoundingClientRect().width <= room + 0.5;
  };
  const form = version === "" ? "" : fitVersion(version, other, fits);
  const cut = form !== version || !fits(form);
  probe.textContent = "";
  return { text: before + form + after, cut };
}
