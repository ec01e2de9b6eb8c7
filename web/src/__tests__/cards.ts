// A game card for tests: an installed Ren'Py game at version 2.0 with the given standing.

import type { GameCard, Standing } from "../types";

export function cardWith(standing: Standing, over: Partial<GameCard> = {}): GameCard {
  return {
    id: 1,
    title: "Amber Coast",
    developer: "Dev",
    engine: "renPy",
    latestVersion: "2.0",
    devStatus: "ongoing",
    threadUpdated: null,
    cover: null,
    standing,
    folder: "/games/amber",
    launch: null,
    localEngine: null,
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
