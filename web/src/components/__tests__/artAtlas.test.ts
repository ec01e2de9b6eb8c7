import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ArtAtlas } from "../artAtlas";

// Canvases that accept any drawing and count the pictures drawn into them.
let drawn: number;
beforeEach(() => {
  drawn = 0;
  const context = new Proxy({}, { get: (_, name) => (name === "save" ? () => drawn++ : () => {}), set: () => true });
  vi.stubGlobal("document", { createElement: () => ({ width: 0, height: 0, getContext: () => context }) });
  vi.stubGlobal("Path2D", class {});
});
afterEach(() => vi.unstubAllGlobals());

describe("ArtAtlas", () => {
  it("draws each picture once and reuses the place of the least recently used when full", () => {
    const atlas = new ArtAtlas(60, 34, 2);
    const place = (id: number) => {
      const slot = atlas.slot(id)!;
      return `${slot.x},${slot.y}`;
    };
    const first = place(1);
    const second = place(2);
    expect(first).not.toBe(second);
    expect(drawn).toBe(2);

    expect(place(1)).toBe(first);
    expect(drawn).toBe(2);

    // 2 is now the least recently used: 3 takes its place, then 2 comes back in 1's.
    expect(place(3)).toBe(second);
    expect(place(2)).toBe(first);
    expect(drawn).toBe(4);
    expect(place(3)).toBe(second);
    expect(drawn).toBe(4);
  });

  it("draws its throwaway picture where the first real one goes, and never over a kept one", () => {
    const atlas = new ArtAtlas(60, 34);
    atlas.prepare();
    expect(drawn).toBe(1);
    expect(atlas.slot(1)).toMatchObject({ x: 0, y: 0 });
    expect(drawn).toBe(2);
    // Prepared again, as when the library is read again: the kept picture stays.
    atlas.prepare();
    expect(drawn).toBe(2);
  });
});
