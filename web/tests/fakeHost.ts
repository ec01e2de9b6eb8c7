// A stand-in for the desktop host's bridge, injected before the page's script runs.
// It records every command, answers from a table the test supplies, and lets the test
// send events through `window.__host`.

export interface FakeHostConfig {
  /** Answers by command name; a value under `reject` makes the command fail with it. */
  answers: Record<string, unknown>;
  reject?: Record<string, unknown>;
  /** Commands whose calls stay unanswered until the test settles them with `__host.settle`. */
  hold?: string[];
}

export function installFakeHost(config: unknown): void {
  const cfg = config as FakeHostConfig;
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const calls: { name: string; args: unknown }[] = [];
  const windowOps: string[] = [];
  const state = {
    answers: { ...cfg.answers },
    reject: { ...(cfg.reject ?? {}) } as Record<string, unknown>,
    hold: new Set(cfg.hold ?? []),
  };
  const held = new Map<string, { resolve: (v: unknown) => void; reject: (v: unknown) => void }>();
  const on = (event: string, handler: (payload: unknown) => void) => {
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event)!.add(handler);
    return () => listeners.get(event)!.delete(handler);
  };
  const host = {
    invoke(name: string, args: unknown) {
      calls.push({ name, args });
      if (state.hold.has(name)) return new Promise((resolve, reject) => held.set(name, { resolve, reject }));
      if (name in state.reject) return Promise.reject(state.reject[name]);
      if (name in state.answers) return Promise.resolve(structuredClone(state.answers[name]));
      return Promise.reject(`unknown command ${name}`);
    },
    listen(event: string, handler: (payload: unknown) => void) {
      return Promise.resolve(on(event, handler));
    },
    convertFileSrc(path: string) {
      return `/files/${encodeURIComponent(path)}`;
    },
    window: {
      isMaximized: () => Promise.resolve(windowOps.filter((o) => o === "toggleMaximize").length % 2 === 1),
      minimize: () => void windowOps.push("minimize"),
      toggleMaximize: () => {
        windowOps.push("toggleMaximize");
        for (const h of listeners.get("window:resized") ?? []) h(null);
      },
      close: () => void windowOps.push("close"),
      startDragging: () => void windowOps.push("startDragging"),
      onResized: (cb: () => void) => on("window:resized", cb),
      onFocusChanged: (cb: (f: boolean) => void) => on("window:focus", (f) => cb(Boolean(f))),
    },
    onDragDrop: (cb: (e: unknown) => void) => on("dragdrop", cb),
  };
  Object.assign(window, {
    veskaroHost: host,
    __host: {
      calls,
      windowOps,
      state,
      emit(event: string, payload: unknown) {
        for (const h of listeners.get(event) ?? []) h(payload);
      },
      listening: (event: string) => (listeners.get(event)?.size ?? 0) > 0,
      /** Answers (or, with `failed`, fails) the held call of a command. */
      settle(name: string, value: unknown, failed = false) {
        const call = held.get(name);
        held.delete(name);
        if (failed) call?.reject(value);
        else call?.resolve(structuredClone(value));
      },
      isHeld: (name: string) => held.has(name),
    },
  });
}
