import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { settleWithin } from "../libraryRead";
import type { LibraryState } from "../lists";

const READY: LibraryState = { state: "ready", source: "engine", games: [] };
const FAILED: LibraryState = { state: "failed", message: "The library could not be read." };

const after = (ms: number, state: LibraryState) => new Promise<LibraryState>((resolve) => setTimeout(() => resolve(state), ms));

describe("settleWithin", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each([
    ["a read that is done at once", 0, READY],
    ["a read that fails before the wait ends", 399, FAILED],
  ])("gives the first frame %s", async (_name, readMs, state) => {
    const first = settleWithin(after(readMs, state), 400);
    await vi.advanceTimersByTimeAsync(readMs);
    expect((await first).settled).toEqual(state);
  });

  it("leaves a slower read to come later, still the same read", async () => {
    const reading = after(1000, READY);
    const first = settleWithin(reading, 400);
    await vi.advanceTimersByTimeAsync(400);
    const { settled, reading: later } = await first;
    expect(settled).toBeNull();
    expect(later).toBe(reading);
    await vi.advanceTimersByTimeAsync(600);
    await expect(later).resolves.toEqual(READY);
  });

  it("leaves no timer behind once the read is in", async () => {
    await settleWithin(Promise.resolve(READY), 400);
    expect(vi.getTimerCount()).toBe(0);
  });
});
