import { describe, expect, it } from "vitest";
import { coalesced, libraryChanges } from "../coalesce";

/** A read that the test finishes by hand, recording how many started. */
function manualRead() {
  const pending: (() => void)[] = [];
  let fail = false;
  return {
    read: () =>
      new Promise<void>((resolve, reject) => {
        pending.push(() => (fail ? reject(new Error("read failed")) : resolve()));
      }),
    started: () => pending.length,
    finishLatest: async () => {
      pending[pending.length - 1]();
      await new Promise((r) => setTimeout(r, 0));
    },
    failNext: () => (fail = true),
  };
}

describe("coalesced", () => {
  it("keeps one read in flight and folds a burst of asks into one more read", async () => {
    const m = manualRead();
    const ask = coalesced(m.read);
    ask();
    for (let i = 0; i < 10000; i++) ask();
    expect(m.started()).toBe(1);
    await m.finishLatest();
    expect(m.started()).toBe(2);
    await m.finishLatest();
    expect(m.started()).toBe(2);
  });

  it("reads again for an ask that came during the follow-up read", async () => {
    const m = manualRead();
    const ask = coalesced(m.read);
    ask();
    ask();
    await m.finishLatest();
    ask();
    await m.finishLatest();
    expect(m.started()).toBe(3);
    await m.finishLatest();
    ask();
    expect(m.started()).toBe(4);
  });

  it("goes on after a read that failed", async () => {
    const m = manualRead();
    const ask = coalesced(m.read);
    m.failNext();
    ask();
    ask();
    await m.finishLatest();
    expect(m.started()).toBe(2);
  });
});

describe("libraryChanges", () => {
  /** A notice handler over a list of game ids, with the reads it starts. */
  function handler(shown: number[]) {
    const m = manualRead();
    const replaced: number[] = [];
    const notice = libraryChanges(m.read, (id: number) => shown.includes(id) && replaced.push(id) > 0);
    return { m, replaced, notice };
  }

  it("takes a changed game's card in place of a read", () => {
    const { m, replaced, notice } = handler([1, 2]);
    notice(2);
    expect(replaced).toEqual([2]);
    expect(m.started()).toBe(0);
  });

  it("reads the library for a notice without a card, or with a game not shown", () => {
    const { m, replaced, notice } = handler([1]);
    notice(null);
    expect(m.started()).toBe(1);
    const other = handler([1]);
    other.notice(7);
    expect(other.replaced).toEqual([]);
    expect(other.m.started()).toBe(1);
    expect(replaced).toEqual([]);
  });

  it("reads once more, not taking the card, when a read is under way", async () => {
    const { m, replaced, notice } = handler([1]);
    notice(null);
    notice(1);
    expect(replaced).toEqual([]);
    await m.finishLatest();
    expect(m.started()).toBe(2);
    await m.finishLatest();
    notice(1);
    expect(replaced).toEqual([1]);
    expect(m.started()).toBe(2);
  });
});
