// The generated pictures of one size, each drawn once and kept in a few shared canvases rather
// than a canvas of its own: making a canvas costs the engine more than drawing the picture, and
// every canvas on the page costs again in each frame.
import { drawScene } from "./coverArt";
import { RecentlyUsed } from "./recentlyUsed";

/** Where a kept picture lies: the canvas holding it and its top left corner there. */
export interface ArtSlot {
  source: HTMLCanvasElement;
  x: number;
  y: number;
}

const COLUMNS = 4;
const SLOTS_PER_PAGE = 32;
const MAX_PAGES = 8;

export class ArtAtlas {
  private readonly pages: HTMLCanvasElement[] = [];
  /** Slot index by game id. */
  private readonly slots = new RecentlyUsed<number, number>();

  constructor(
    readonly width: number,
    readonly height: number,
    private readonly capacity = SLOTS_PER_PAGE * MAX_PAGES,
  ) {}

  /**
   * Sets up drawing before the first pictures are asked for: the engine's first drawing into a
   * canvas, and its first copy out of one, pay for setting up its drawing machinery. The
   * throwaway picture lands in the first place, which the first real picture covers; an atlas
   * already in use is left as it is.
   */
  prepare(): void {
    if (this.pages.length > 0) return;
    const at = this.place(0);
    const g = at.source.getContext("2d");
    const scratch = document.createElement("canvas").getContext("2d");
    if (!g || !scratch) return;
    drawScene(g, 0, null, { x: at.x, y: at.y, width: this.width, height: this.height });
    scratch.drawImage(at.source, at.x, at.y, 1, 1, 0, 0, 1, 1);
  }

  /** The game's picture, drawn the first time it is asked for. */
  slot(id: number): ArtSlot | null {
    let index = this.slots.use(id);
    if (index === undefined) {
      index = this.slots.size < this.capacity ? this.slots.size : this.slots.dropOldest()!;
      const at = this.place(index);
      const g = at.source.getContext("2d");
      if (!g) return null;
      // The scene's sky covers its whole box, so a reused place needs no clearing first (and a
      // canvas that was copied from is copied whole the first time it is cleared).
      drawScene(g, id, null, { x: at.x, y: at.y, width: this.width, height: this.height });
      this.slots.keep(id, index);
    }
    return this.place(index);
  }

  private place(index: number): ArtSlot {
    const page = Math.floor(index / SLOTS_PER_PAGE);
    while (this.pages.length <= page) {
      const canvas = document.createElement("canvas");
      canvas.width = COLUMNS * this.width;
      canvas.height = (SLOTS_PER_PAGE / COLUMNS) * this.height;
      this.pages.push(canvas);
    }
    const within = index % SLOTS_PER_PAGE;
    return {
      source: this.pages[page],
      x: (within % COLUMNS) * this.width,
      y: Math.floor(within / COLUMNS) * this.height,
    };
  }
}

let shared: ArtAtlas | null = null;

/** The atlas for pictures of this size in device pixels; one size is kept at a time. */
export function atlasFor(width: number, height: number): ArtAtlas {
  if (!shared || shared.width !== width || shared.height !== height) shared = new ArtAtlas(width, height);
  return shared;
}
