// Where the library comes from: the desktop host, or in a plain browser a sample file
// served beside the page, or the built-in made-up games.

import { api, hasHostBridge } from "./api";
import type { LibrarySource } from "./lists";
import type { Engine, GameCard, LocalEngine } from "./types";

export { hasHostBridge };

/** The page's address carries "showcase": the preview poses as a running program. */
export function isShowcase(search: string = typeof location === "undefined" ? "" : location.search): boolean {
  return new URLSearchParams(search).has("showcase");
}

/** The fields every preview card starts from; the card's own fields win. */
export const PREVIEW_DEFAULTS = {
  folder: null,
  launch: null,
  localEngine: null,
  playtimeSecs: 0,
  lastPlayed: null,
  running: false,
  notes: "",
  rating: 0,
  labels: [] as string[],
  muted: false,
};

const PREVIEW_ENGINES: Record<Engine, LocalEngine> = {
  renPy: "renPy",
  rpgMaker: "rpgMakerMz",
  unity: "unity",
  unreal: "unreal",
  html: "html",
  godot: "godot",
  wolfRpg: "wolfRpg",
  java: "unknown",
  qsp: "unknown",
  flash: "unknown",
  other: "unknown",
};

const RATINGS = [5, 0, 4, 3, 0, 5, 4];

/** Gives a preview card what a played library would have: a folder, playtime, a rating. */
export function fillPreviewCard(input: Partial<GameCard> & Pick<GameCard, "id" | "title">, nowMs: number = Date.now()): GameCard {
  const card = { ...PREVIEW_DEFAULTS, ...input } as GameCard;
  if (card.standing?.kind === "notInstalled" || card.id % 4 === 0) return card;
  const folder = `D:\\Games\\${card.title.replace(/[^\p{L}\p{N}_ ]/gu, "")}`;
  return {
    ...card,
    folder,
    launch: `${folder}\\${card.title.replace(/[^\p{L}\p{N}_]/gu, "")}.exe`,
    localEngine: PREVIEW_ENGINES[card.engine] ?? "unknown",
    playtimeSecs: 1200 + (card.id % 37) * 900,
    lastPlayed: Math.floor(nowMs / 1000) - (card.id % 20) * 86400 - 3600,
    rating: card.rating !== 0 ? card.rating : RATINGS[card.id % 7],
    labels: card.labels.length > 0 ? card.labels : card.id % 5 === 1 ? ["Favourites"] : [],
  };
}

async function sampleFile(): Promise<GameCard[] | null> {
  try {
    const res = await fetch("/sample/library.json");
    if (!res.ok || !(res.headers.get("content-type") ?? "").includes("json")) return null;
    const body: unknown = await res.json();
    if (!Array.isArray(body)) return null;
    return body.map((c) => fillPreviewCard(c as GameCard));
  } catch {
    return null;
  }
}

export interface LoadedLibrary {
  source: LibrarySource;
  games: GameCard[];
}

export async function loadLibrary(): Promise<LoadedLibrary> {
  if (hasHostBridge()) return { source: "engine", games: await api.library() };
  const fromFile = await sampleFile();
  if (fromFile) return { source: "sample", games: fromFile };
  const { sampleLibrary } = await import("./sample");
  return { source: "invented", games: sampleLibrary().map((c) => fillPreviewCard(c)) };
}
