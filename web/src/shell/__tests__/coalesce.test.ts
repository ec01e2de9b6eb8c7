import { describe, expect, it } from "vitest";
import { coalesced } from "../coalesce";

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
