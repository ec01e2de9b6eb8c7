// Keys the page keeps from the web view: printing, saving, viewing source and the like
// make no sense in a desktop program, and in the desktop host neither do reloads or
// developer tools.

export interface KeyLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

const CTRL_BLOCKED = new Set(["p", "s", "u", "g", "h", "j", "o"]);
const CTRL_SHIFT_HOST_BLOCKED = new Set(["i", "j", "c"]);

/** True when the page is served by the desktop host rather than a web server. */
export function servedByHost(loc: { protocol: string; hostname: string } = location): boolean {
  return loc.protocol === "veskaro:";
}

/** Whether the web view's own handling of this key press is cancelled. */
export function isBlockedKey(e: KeyLike, inHost: boolean): boolean {
  const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
  const ctrl = e.ctrlKey || e.metaKey;
  if (key === "F3" || key === "F7" || key === "BrowserBack" || key === "BrowserForward") return true;
  if (e.altKey && (key === "ArrowLeft" || key === "ArrowRight")) return true;
  if (ctrl && !e.altKey && !e.shiftKey && CTRL_BLOCKED.has(key)) return true;
  if (ctrl && !e.altKey && key === "f") return true;
  if (inHost) {
    if (key === "F5" || key === "F12") return true;
    if (ctrl && !e.altKey && !e.shiftKey && key === "r") return true;
    if (ctrl && e.shiftKey && !e.altKey && CTRL_SHIFT_HOST_BLOCKED.has(key)) return true;
  }
  return false;
}
