// Made-up games, saves and a folder scan for the browser preview. Loaded only when the
// preview first needs them. Everything is computed relative to the current time.

import { PREVIEW_DEFAULTS, PREVIEW_HOME } from "./previewCard";
import { sceneDataUrl } from "./scene";
import type {
  DevStatus,
  Engine,
  FoundFolder,
  GameCard,
  LocalEngine,
  SavesView,
  ScanResult,
  SearchHit,
  Standing,
} from "./types";


type SampleRow = [number, string, string, Engine, string, DevStatus, number, Standing];

const SAMPLE_GAMES: SampleRow[] = [
  [900101, "Lanterns Over Vell", "Mothlight", "renPy", "0.7", "ongoing", 1, { kind: "newToPlay", version: "0.7" }],
  [900102, "The Ashgrove Pact", "Quillworks", "renPy", "Ch. 4", "ongoing", 3, { kind: "newToPlay", version: "Ch. 4" }],
  [900103, "Paper Crowns", "Ninth Floor", "unity", "0.4.0", "ongoing", 2, { kind: "updateAvailable", installed: "0.3.1", latest: "0.4.0" }],
  [900104, "Tidewater Hall", "Saltgrass Studio", "rpgMaker", "Ep. 3", "ongoing", 5, { kind: "updateAvailable", installed: "Ep. 2", latest: "Ep. 3" }],
  [900105, "Second Bloom", "Velvet Orchard", "renPy", "1.0 Final", "completed", 0, { kind: "updateAvailable", installed: "0.9", latest: "1.0 Final" }],
  [900106, "Marrow & Co.", "Hollow Lark", "html", "0.12", "ongoing", 21, { kind: "caughtUp", version: "0.12" }],
  [900107, "Starling Street", "Pocket Moon", "renPy", "0.5.2", "ongoing", 58, { kind: "caughtUp", version: "0.5.2" }],
  [900108, "Ninefold", "Grey Ferry", "godot", "0.2", "onHold", 150, { kind: "caughtUp", version: "0.2" }],
  [900109, "The Long Thaw", "Emberline", "renPy", "1.0", "completed", 380, { kind: "completed" }],
  [900110, "Small Hours", "Lowtide", "unity", "0.4", "abandoned", 700, { kind: "abandoned" }],
  [900111, "Glasswing", "Copperleaf", "unreal", "0.3", "ongoing", 4, { kind: "notInstalled" }],
  [900112, "A Quiet Bargain", "Mothlight", "renPy", "0.1", "ongoing", 9, { kind: "notInstalled" }],
];

/** The UTC calendar date some whole days before now. */
function daysAgo(days: number, nowMs: number): string {
  return new Date(nowMs - days * 86400000).toISOString().slice(0, 10);
}

export function sampleLibrary(nowMs: number = Date.now()): GameCard[] {
  return SAMPLE_GAMES.map(([id, title, developer, engine, latestVersion, devStatus, days, standing]) => ({
    ...PREVIEW_DEFAULTS,
    labels: [],
    id,
    title,
    developer,
    engine,
    latestVersion,
    devStatus,
    threadUpdated: daysAgo(days, nowMs),
    cover: null,
    standing,
  }));
}

const SLOTS = ["Auto 1", "Auto 2", "Quick 1", "Page 1, slot 1", "Page 1, slot 2", "Page 1, slot 3", "Page 2, slot 1"];
const SAVE_NAMES = [
  "The lantern market",
  "Night at the inn",
  "Second meeting",
  "Before the storm",
  "The north road",
  "Under the bridge",
];

/** Where Wine keeps a Windows game's application data for the preview's user. */
const WINE_USER = `${PREVIEW_HOME}/.wine/drive_c/users/you`;

const launchStem = (title: string) => title.replace(/[^\p{L}\p{N}_]/gu, "");

export function sampleSaves(card: GameCard, nowMs: number = Date.now()): SavesView | null {
  if (card.id < 900101 || card.id > 900112 || !card.folder || !card.localEngine) return null;
  const now = Math.floor(nowMs / 1000);
  const v = card.standing.kind === "updateAvailable" ? card.standing.installed : card.latestVersion;
  const r = launchStem(card.title);
  const renPy = card.localEngine === "renPy";
  const locations =
    card.localEngine === "renPy"
      ? [
          { label: "Ren'Py, in the game's folder", path: `${card.folder}/game/saves`, exists: true },
          { label: "Ren'Py, in AppData", path: `${WINE_USER}/AppData/Roaming/RenPy/${r}`, exists: true },
        ]
      : card.localEngine === "unity"
        ? [{ label: "Unity, in AppData", path: `${WINE_USER}/AppData/LocalLow/${r}`, exists: true }]
        : [{ label: "In the game's folder", path: `${card.folder}/save`, exists: true }];
  const saves = SLOTS.map((slot, k) => ({
    file: `${k + 1}-save`,
    slot,
    name: renPy ? SAVE_NAMES[k % 6] : null,
    savedAt: now - 60 * (14 + 37 * k) - (k > 3 ? 86400 * (k - 3) : 0),
    version: renPy ? v : null,
    thumb: renPy ? sceneDataUrl(card.id * 31 + k * 7) : null,
    location: 0,
    bytes: 48000 + 1200 * k,
  }));
  const backups = (
    [
      [1, "afterPlaying", v],
      [27, "afterPlaying", v],
      [75, "beforeUpdate", null],
    ] as const
  ).map(([hours, reason, version]) => {
    const created = now - hours * 3600;
    return { id: `${created}-${reason}`, created, reason, version, files: 8, bytes: 360000, skipped: 0 };
  });
  return { located: true, supported: true, locations, saves, backups };
}

type HitSpec = [number, string, string, string, Engine, DevStatus, boolean?];

function hit([threadId, title, creator, version, engine, devStatus, inLibrary]: HitSpec): SearchHit {
  return {
    entry: { threadId, title, creator, version, cover: sceneDataUrl(threadId * 13), ts: 0, prefixes: [] },
    engine,
    devStatus,
    inLibrary: inLibrary ?? false,
  };
}

const ORCHARD: HitSpec = [900303, "Orchard of Glass", "Wickwood", "v1.0", "renPy", "completed"];

type FoundSpec = [string, LocalEngine, string | null, HitSpec | null, boolean, FoundFolder["owner"]];

const FOUND: FoundSpec[] = [
  ["FennelStreet-Ep3", "unity", null, [900301, "Fennel Street", "Brightwater", "Ep. 3", "unity", "ongoing"], true, null],
  [
    "Glasswing-0.3",
    "unreal",
    "0.3",
    [900111, "Glasswing", "Copperleaf", "v0.3", "unreal", "ongoing", true],
    true,
    { id: 900111, title: "Glasswing", folder: null },
  ],
  ["HarrowgateNights-0.6-pc", "renPy", "0.6", [900302, "Harrowgate Nights", "Low Lantern", "v0.6", "renPy", "ongoing"], true, null],
  ["OrchardOfGlass-0.9-pc", "renPy", "0.9", ORCHARD, true, null],
  ["OrchardOfGlass-1.0-pc", "renPy", "1.0", ORCHARD, true, null],
  ["SaltArchive_v1.2_win", "rpgMakerMz", "1.2", [900304, "The Salt Archive", "Gullwing", "v1.2", "rpgMaker", "ongoing"], true, null],
  ["untitled-build", "html", null, null, false, null],
  ["VelvetCartography Remake", "renPy", null, [900305, "Velvet Cartography", "Inkmoth", "v0.4", "renPy", "onHold"], false, null],
];

export function sampleScan(): ScanResult {
  return {
    dir: `${PREVIEW_HOME}/Games`,
    found: FOUND.map(([name, engine, version, hitSpec, sure, owner]) => ({
      folder: `${PREVIEW_HOME}/Games/${name}`,
      name,
      engine,
      version,
      guess: name,
      hit: hitSpec ? hit(hitSpec) : null,
      sure,
      owner,
    })),
    known: 3,
    skipped: [],
    error: null,
    stopped: false,
  };
}
