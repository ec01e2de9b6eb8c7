// The shape of a preview card: the fields a made-up or sample game starts from, and what
// a played library would add to it. Shared by the preview's loader and its made-up games.

import type { Engine, GameCard, LocalEngine } from "./types";

/** The preview's home folder: its games sit where a Linux user keeps them. */
export const PREVIEW_HOME = "/home/you";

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
  const folder = `${PREVIEW_HOME}/Games/${card.title.replace(/[^\p{L}\p{N}_ ]/gu, "")}`;
  return {
    ...card,
    folder,
    launch: `${folder}/${card.title.replace(/[^\p{L}\p{N}_]/gu, "")}.exe`,
    localEngine: PREVIEW_ENGINES[card.engine] ?? "unknown",
    playtimeSecs: 1200 + (card.id % 37) * 900,
    lastPlayed: Math.floor(nowMs / 1000) - (card.id % 20) * 86400 - 3600,
    rating: card.rating !== 0 ? card.rating : RATINGS[card.id % 7],
    labels: card.labels.length > 0 ? card.labels : card.id % 5 === 1 ? ["Favourites"] : [],
  };
}
