// What the window benchmarks share: the project's root, their command-line options and a display.
import { spawn } from "node:child_process";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

export const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "..");

const args = process.argv.slice(2);

/** The value after `name` on the command line, or `fallback`. */
export function option(name, fallback) {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
}

/** Whether the flag `name` is on the command line. */
export const flag = (name) => args.includes(name);

/**
 * Starts an Xvfb when DISPLAY is unset, on a display number picked from [first, first + count):
 * each benchmark has a range of its own, so that two run side by side don't meet. Answers the
 * Xvfb to kill at the end, or null when a display was given.
 */
export async function startDisplay(first, count) {
  if (process.env.DISPLAY) return null;
  process.env.DISPLAY = ":" + (first + Math.floor(Math.random() * count));
  const xvfb = spawn("Xvfb", [process.env.DISPLAY, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], { stdio: "ignore" });
  await sleep(1000);
  return xvfb;
}
