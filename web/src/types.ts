// Shapes exchanged with the back end. Keys follow the JSON the back end writes.

export type Engine =
  | "renPy"
  | "rpgMaker"
  | "unity"
  | "unreal"
  | "html"
  | "godot"
  | "wolfRpg"
  | "java"
  | "qsp"
  | "flash"
  | "other";

export type LocalEngine =
  | "renPy"
  | "rpgMakerMv"
  | "rpgMakerMz"
  | "rpgMakerVxAce"
  | "rpgMakerXp"
  | "unity"
  | "unreal"
  | "godot"
  | "wolfRpg"
  | "html"
  | "unknown";

export type DevStatus = "ongoing" | "onHold" | "completed" | "abandoned";

export type Standing =
  | { kind: "notInstalled" }
  | { kind: "updateAvailable"; installed: string; latest: string }
  | { kind: "newToPlay"; version: string }
  | { kind: "caughtUp"; version: string }
  | { kind: "completed" }
  | { kind: "abandoned" };

export type StandingKind = Standing["kind"];

export interface GameCard {
  id: number;
  title: string;
  developer: string;
  engine: Engine;
  latestVersion: string;
  devStatus: DevStatus;
  threadUpdated: string | null;
  cover: string | null;
  standing: Standing;
  folder: string | null;
  launch: string | null;
  localEngine: LocalEngine | null;
  playtimeSecs: number;
  lastPlayed: number | null;
  running: boolean;
  notes: string;
  rating: number;
  labels: string[];
  muted: boolean;
}

export interface FeedEntry {
  threadId: number;
  title: string;
  creator: string;
  version: string;
  cover: string;
  ts: number;
  prefixes: number[];
}

export interface SearchHit {
  entry: FeedEntry;
  engine: Engine;
  devStatus: DevStatus;
  inLibrary: boolean;
}

export interface AddResult {
  card: GameCard;
  added: boolean;
}

export interface CheckState {
  running: boolean;
  lastChecked: number | null;
}

export interface CheckProgress {
  done: number;
  total: number;
}

export interface CheckDone {
  updates: string[];
  error: string | null;
  checkedAt: number | null;
}

export interface GameSession {
  id: number;
  title: string;
  secs: number;
}

export interface ScanProgress {
  done: number;
  total: number;
  name: string;
}

export type UpdatePhase =
  | { state: "idle" }
  | { state: "checking" }
  | { state: "downloading"; version: string; percent: number | null }
  | { state: "ready"; version: string; notes: string | null }
  | { state: "latest" }
  | { state: "failed"; error: string };

export interface UpdateStatus {
  phase: UpdatePhase;
  current: string;
  auto: boolean;
  checkedAt: number | null;
}

export interface WhatsNew {
  version: string;
  notes: string | null;
  fresh: boolean;
}

export interface OldFolder {
  name: string;
  path: string;
  bytes: number;
}

export interface CarriedSaves {
  files: number;
  fromVersion: string | null;
}

/** What became of the backup of the saves taken as a game left a folder that still exists. */
export interface BackupBeforeMove {
  outcome: "taken" | "noSaves" | "failed";
  /** Why it failed; null otherwise. */
  reason: string | null;
  /** Saves the backup taken left out by its size limits, held by the old folder alone; 0 otherwise. */
  skipped: number;
  /** Saves it left out that lie outside the old folder: not backed up, but they stay where they are. */
  skippedElsewhere: number;
  /** Other files in the old folder's save folders that no backup holds, such as a layout the game no longer reads; 0 when absent. */
  notBackedUp?: number;
}

export interface LocateResult {
  card: GameCard;
  installed: string;
  launchName: string;
  engine: LocalEngine;
  oldFolder: OldFolder | null;
  carried: CarriedSaves | null;
  /** Null when no backup was attempted: the game left no folder that still exists. */
  backup: BackupBeforeMove | null;
  /** When the new folder has no save folder for saves that were not carried: the old folder's folders that hold them. */
  savesLeftIn?: string[] | null;
}

/** The old folder a folder change left behind for a game, and the backup taken as it left. */
export interface LeftBehind {
  id: number;
  folder: OldFolder;
  backup: BackupBeforeMove | null;
}

export interface FoundFolder {
  folder: string;
  name: string;
  engine: LocalEngine;
  version: string | null;
  guess: string;
  hit: SearchHit | null;
  sure: boolean;
  owner: { id: number; title: string; folder: string | null } | null;
}

export interface ScanResult {
  dir: string;
  found: FoundFolder[];
  known: number;
  skipped: string[];
  error: string | null;
  stopped: boolean;
}

export interface ScanPick {
  folder: string;
  entry: FeedEntry;
}

export interface AddScannedResult {
  added: number;
  placed: number;
  failed: string[];
}

export type BackupReason = "afterPlaying" | "manual" | "beforeRestore" | "beforeUpdate";

/** Where a backed-up location lies: in the game's folder, elsewhere on disk, or in the registry. */
export type BackupPlace =
  | { kind: "inGame"; relative: string }
  | { kind: "system"; path: string }
  | { kind: "registry"; key: string };

export interface BackupSource {
  label: string;
  place: BackupPlace;
  storedAs: string;
  files: number;
  bytes: number;
}

export interface Backup {
  id: string;
  created: number;
  reason: BackupReason;
  version: string | null;
  files: number;
  bytes?: number;
  skipped?: number;
  sources?: BackupSource[];
  fingerprint?: string;
  /** Place in the order the game's backups were taken; absent for backups of older vaults. */
  sequence?: number;
}

export interface SaveLocation {
  label: string;
  path: string | null;
  exists: boolean;
}

export interface SaveSlot {
  file: string;
  slot: string;
  name: string | null;
  savedAt: number;
  version: string | null;
  thumb: string | null;
  location: number;
  bytes?: number;
}

export interface SavesView {
  located: boolean;
  supported: boolean;
  locations: SaveLocation[];
  saves: SaveSlot[];
  backups: Backup[];
}

export interface RestoreResult {
  files: number;
  failed: string[];
}

export interface ImportPreview {
  path: string;
  toAdd: number;
  toFill: number;
  skippedCustom: number;
  skippedNotGames: number;
  installed: number;
  played: number;
  rated: number;
  labelled: number;
  withNotes: number;
  withFolder: number;
  withCover: number;
}

export interface ImportResult {
  added: number;
  filled: number;
  folders: number;
  covers: number;
  skippedCustom: number;
  skippedNotGames: number;
  failed: string[];
}

export interface AppInfo {
  version: string;
  dataDir: string;
  /** The user's home folder, shown as "~" in paths; empty when unknown. */
  homeDir: string;
  /** The host the program asks for new versions of itself. */
  releaseHost: string;
}

export interface LinkStatus {
  on: boolean;
  error: string | null;
  port: number;
  extensionDir: string | null;
}

export interface DragDropEvent {
  type: "enter" | "over" | "drop" | "leave";
  paths: string[];
}
