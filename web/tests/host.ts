// What tests of the page inside the fake host share: a card maker, the answers of the
// start sequence, and ways to read the commands called and to send events.

import type { Browser, Page } from "playwright-core";
import { installFakeHost, type FakeHostConfig } from "./fakeHost";
import { openList, type OpenOptions, type PageServer } from "./harness";

export function card(id: number, title: string, over: Record<string, unknown> = {}) {
  return {
    id,
    title,
    developer: "Dev",
    engine: "renPy",
    latestVersion: "1.0",
    devStatus: "ongoing",
    threadUpdated: "2024-05-01",
    cover: null,
    standing: { kind: "newToPlay", version: "1.0" },
    folder: "/games/" + title,
    launch: null,
    localEngine: "renPy",
    playtimeSecs: 0,
    lastPlayed: null,
    running: false,
    notes: "",
    rating: 0,
    labels: [],
    muted: false,
    ...over,
  };
}

/** The answers every start needs, with the library and any others given. */
export function startAnswers(library: unknown[], over: Record<string, unknown> = {}): FakeHostConfig["answers"] {
  return {
    library,
    check_state: { running: false, lastChecked: null },
    update_status: { phase: { state: "idle" }, current: "1.0.0", auto: true, checkedAt: null },
    whats_new: null,
    check_now: null,
    open_thread: null,
    ...over,
  };
}


export const calls = (page: Page) => page.evaluate(() => (window as any).__host.calls.map((c: { name: string }) => c.name) as string[]);
export const callsOf = (page: Page, name: string) =>
  page.evaluate((n) => (window as any).__host.calls.filter((c: { name: string }) => c.name === n).map((c: { args: unknown }) => c.args), name);
export const emit = (page: Page, event: string, payload: unknown) =>
  page.evaluate(([e, p]) => (window as any).__host.emit(e, p), [event, payload] as const);
export const waitListening = (page: Page, event: string) =>
  page.waitForFunction((e) => (window as any).__host.listening(e), event);
export const setAnswer = (page: Page, name: string, value: unknown) =>
  page.evaluate(([n, v]) => ((window as any).__host.state.answers[n as string] = v), [name, value] as const);
export const setReject = (page: Page, name: string, value: unknown) =>
  page.evaluate(([n, v]) => ((window as any).__host.state.reject[n as string] = v), [name, value] as const);
export const notice = (page: Page) => page.getByRole("status");
export const settle = (page: Page, name: string, value: unknown, failed = false) =>
  page.evaluate(([n, v, f]) => (window as any).__host.settle(n, v, f), [name, value, failed] as const);
export const waitHeld = (page: Page, name: string) => page.waitForFunction((n) => (window as any).__host.isHeld(n), name);

/** Opens the page inside a fake host answering from `config`, once it lists games. */
export const openListLive = (env: { server: PageServer; browser: Browser }, config: FakeHostConfig, opts: OpenOptions = {}) =>
  openList(env, { ...opts, init: { fn: installFakeHost, arg: config } });
