// Widths of texts in a list row's fonts, measured on a canvas, which lays nothing out, and kept:
// the same texts come back as the list scrolls and sorts.

/** Reads the font an element draws its text in, as a canvas takes it. */
export const fontOf = (el: Element) => {
  const style = getComputedStyle(el);
  return `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
};

export class TextWidths<Font extends string> {
  private readonly context = document.createElement("canvas").getContext("2d")!;
  private readonly known = new Map<string, number>();
  private font: Font | null = null;

  constructor(private readonly fonts: Record<Font, string>) {}

  readonly measure = (text: string, font: Font): number => {
    const key = font + "\n" + text;
    let width = this.known.get(key);
    if (width === undefined) {
      // Setting the canvas's font parses it, even when it is the same.
      if (this.font !== font) {
        this.font = font;
        this.context.font = this.fonts[font];
      }
      width = this.context.measureText(text).width;
      this.known.set(key, width);
    }
    return width;
  };
}
