// The generated cover picture: a night sky with stars, a moon and three ridges, the
// same for a given seed every time. Used when a game has no cover or it fails to load.

export const SCENE_W = 320;
export const SCENE_H = 180;

/** mulberry32: a small, fast 32-bit generator; every draw is in [0, 1). */
export function seededRandom(seed: number): () => number {
  let state = seed | 0;
  return () => {
    state = (state + 1831565813) | 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export interface Star {
  x: number;
  y: number;
  r: number;
}

export interface Scene {
  hue: number;
  sky: string;
  starColor: string;
  stars: Star[];
  moon: Star & { color: string };
  ridges: { d: string; color: string }[];
}

const oklch = (l: number, c: number, h: number) => `oklch(${l} ${c} ${h})`;
const one = (n: number) => String(Math.round(n * 10) / 10);

/** A ridge line of 9 points joined by quadratic curves, closed along the bottom edge. */
export function ridgePath(draw: () => number, base: number, height: number): string {
  const points: [number, number][] = [];
  for (let i = 0; i < 9; i++) points.push([i * 40, base - draw() * height]);
  let d = `M0 ${SCENE_H} L${one(points[0][0])} ${one(points[0][1])}`;
  for (let i = 1; i < points.length; i++) {
    const [px, py] = points[i - 1];
    const [x, y] = points[i];
    d += ` Q${one(px + 20)} ${one(py - 0.4 * height)} ${one(x)} ${one(y)}`;
  }
  return `${d} L${SCENE_W} ${SCENE_H} Z`;
}

export function coverScene(seed: number): Scene {
  const draw = seededRandom(seed);
  const h = Math.floor(draw() * 360);
  const stars: Star[] = [];
  for (let i = 0; i < 14; i++) {
    const x = draw() * 320;
    const y = draw() * 90;
    const r = 0.6 + draw() * 1.1;
    stars.push({ x, y, r });
  }
  const mx = 60 + draw() * 200;
  const my = 38 + draw() * 30;
  const mr = 16 + draw() * 12;
  const ridgeSpecs: [number, number, string][] = [
    [105, 26, oklch(0.36, 0.08, (h + 15) % 360)],
    [128, 20, oklch(0.22, 0.06, h)],
    [150, 14, oklch(0.15, 0.04, h)],
  ];
  const ridges = ridgeSpecs.map(([base, height, color]) => ({ d: ridgePath(draw, base, height), color }));
  return {
    hue: h,
    sky: oklch(0.27, 0.07, h),
    starColor: oklch(0.92, 0.03, h),
    stars,
    moon: { x: mx, y: my, r: mr, color: oklch(0.88, 0.09, (h + 50) % 360) },
    ridges,
  };
}

/** The scene as an SVG document without a title. */
export function sceneSvg(seed: number): string {
  const s = coverScene(seed);
  const stars = s.stars
    .map(
      (st) =>
        `<circle cx="${st.x.toFixed(1)}" cy="${st.y.toFixed(1)}" r="${st.r.toFixed(2)}" fill="${s.starColor}" opacity="0.55"/>`,
    )
    .join("");
  const ridges = s.ridges.map((r) => `<path d="${r.d}" fill="${r.color}"/>`).join("");
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${SCENE_W} ${SCENE_H}" preserveAspectRatio="xMidYMid slice">` +
    `<rect width="${SCENE_W}" height="${SCENE_H}" fill="${s.sky}"/>` +
    stars +
    `<circle cx="${s.moon.x.toFixed(1)}" cy="${s.moon.y.toFixed(1)}" r="${s.moon.r.toFixed(1)}" fill="${s.moon.color}"/>` +
    ridges +
    `</svg>`
  );
}

/** The generated picture for a seed as an image address. */
export function sceneDataUrl(seed: number): string {
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(sceneSvg(seed))}`;
}
