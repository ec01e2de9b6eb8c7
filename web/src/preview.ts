// Where the library comes from: the desktop host, or in a plain browser a sample file
// served beside the page, or the built-in made-up games.

import { api, hasHostBridge } from "./api";
import type { LibrarySource } from "./lists";
import { fillPreviewCard } from "./previewCard";
import type { GameCard } from "./types";

export { hasHostBridge };

/** The page's address carries "showcase": the preview poses as a running program. */
export function isShowcase(search: string = typeof location === "undefined" ? "" : location.search): boolean {
  return new URLSearchParams(search).has("showcase");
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
