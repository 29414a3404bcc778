// The JSON records exchanged with the back end, as the page reads them.
// Sizes and counts are unsigned 64-bit on the back end; every realistic value
// fits a JavaScript number exactly.

export type CleanMode = 'trash' | 'permanent';
export type CleanScope = 'junk' | 'duplicates' | 'largeFiles' | 'apps' | 'spaceMap';

export interface JunkEntry {
  path: string;
  name: string;
  bytes: number;
  files: number;
  isDir: boolean;
}

export interface JunkCategory {
  id: string;
  name: string;
  totalBytes: number;
  lockedCount: number;
  entries: JunkEntry[];
  defaultSelected: boolean;
}

export interface JunkReport {
  categories: JunkCategory[];
  totalBytes: number;
}

/** Payload of "scan-progress". */
export interface ScanProgress {
  percent: number;
  currentPath: string;
}

/** Payload of "clean-progress". */
export interface CleanProgress {
  done: number;
  total: number;
}

export interface CleanResult {
  freedBytes: number;
  deletedCount: number;
  failedCount: number;
  /** Of the failed entries, those that could not be found any more. */
  missingCount?: number;
  /** Of the failed entries, those outside every folder the tool may clean. */
  outsideCount?: number;
  /** Of the failed entries, duplicates kept because no checked copy of them would have stayed. */
  refusedCount?: number;
  /** The system's words for the first entry it would not remove; empty when it gave none. */
  firstError?: string;
  /** A stop request ended the clean early; the counts cover what was looked at until then. */
  stopped?: boolean;
}

/** The system the back end runs on; the page words a few things by it. */
export type HostSystem = 'linux' | 'windows';

export interface LargeFile {
  path: string;
  name: string;
  bytes: number;
  modifiedDaysAgo: number | null;
  kind: string;
}

export interface LargeFilesReport {
  root: string;
  scannedFiles: number;
  totalBytes: number;
  files: LargeFile[];
}

/** Payload of "large-progress". */
export interface LargeProgress {
  scannedFiles: number;
  currentPath: string;
}

export interface DuplicateGroup {
  bytesEach: number;
  paths: string[];
}

export interface DuplicateReport {
  root: string;
  scannedFiles: number;
  wastedBytes: number;
  groups: DuplicateGroup[];
}

/** One duplicate set as the merge takes it: the copy that stays as it is, and the selected copies. */
export interface MergeSet {
  kept: string;
  copies: string[];
}

/** How copies are stored once: sharing the kept file's blocks, or as hard links to it. */
export type MergeMethod = 'sharedBlocks' | 'hardLinks';

/** What one set allows ("merge_methods"); `reason` says why when neither applies. */
export interface SetMethods {
  sharedBlocks: boolean;
  hardLinks: boolean;
  reason: string;
}

/** The result of "merge_duplicates": the gain as the file system reports it. */
export interface MergeResult {
  method: MergeMethod;
  mergedCount: number;
  /** Copies whose bytes differ from the kept file's by now: left as they were. */
  changedCount: number;
  failedCount: number;
  sharedBytes: number;
  gainedBytes: number;
  freeBefore: number;
  freeAfter: number;
  failures: { path: string; error: string }[];
  stopped: boolean;
}

/** Payload of "dup-progress". */
export interface DupProgress {
  phase: string;
  scannedFiles: number;
  hashedFiles: number;
  totalToHash: number;
}

/** One sub-folder in a listing of the browser shell's folder chooser. */
export interface ListedFolder {
  name: string;
  /** False when the back end cannot open it (no permission, or a name it cannot pass on). */
  openable: boolean;
}

/** A folder's sub-folders, as the browser shell lists them for the page's own chooser. */
export interface FolderListing {
  /** The folder listed, in its canonical form. */
  path: string;
  /** Its parent, or null at the top. */
  parent: string | null;
  folders: ListedFolder[];
  /** True when there were more sub-folders than one listing names. */
  truncated: boolean;
}

export interface Leftover {
  path: string;
  bytes: number;
}

export interface InstalledApp {
  id: string;
  name: string;
  version: string;
  path: string;
  appBytes: number;
  leftoverBytes: number;
  modifiedDaysAgo: number | null;
  uninstallCommand: string | null;
  removable: boolean;
  leftovers: Leftover[];
}

export interface AppsListing {
  apps: InstalledApp[];
  supported: boolean;
  note: string;
}

export interface StartupItem {
  id: string;
  name: string;
  command: string;
  path: string;
  source: string;
  enabled: boolean;
  protected: boolean;
}

export interface StartupListing {
  items: StartupItem[];
}

export interface RemovalSummary {
  restoredStartupItems: string[];
  settingsRemoved: boolean;
  finishHint: string;
}

export interface Settings {
  scheduleEnabled: boolean;
  intervalHours: number;
  thresholdBytes: number;
  launchAtLogin: boolean;
  minimiseToTray: boolean;
  /** Any text may be stored; the page only ever writes the two clean modes. */
  defaultCleanMode: string;
  telemetryEnabled: boolean;
  autoCheckUpdates: boolean;
}

/**
 * One node of a space map, as the back end packs it: arrays rather than objects, so a reply of
 * tens of thousands of nodes stays small.
 * - folder: [0, name, bytes, files, id, children or null when cut by the node budget, mark]
 * - file: [1, name, bytes, kind, mark]
 * - smaller items: [2, itemCount, bytes, files], a folder's children too small to be sent, last.
 */
export type SpaceFolder = [0, string, number, number, number, SpaceNode[] | null, SpaceMark];
export type SpaceFile = [1, string, number, SpaceKind, SpaceMark];
export type SpaceSmaller = [2, number, number, number];
export type SpaceNode = SpaceFolder | SpaceFile | SpaceSmaller;

/** 0 video, 1 pictures, 2 music, 3 archives and disk images, 4 documents, 5 programs and libraries, 6 other. */
export type SpaceKind = 0 | 1 | 2 | 3 | 4 | 5 | 6;
/** 0 nothing, 1 inside a junk location, 2 an extra copy of a held duplicate set. */
export type SpaceMark = 0 | 1 | 2;

export interface SpaceReport {
  /** The scanned folder, canonical. */
  root: string;
  /** This map's generation; drilling names it, and a replaced map answers that it is out of date. */
  map: number;
  totalBytes: number;
  fileCount: number;
  folderCount: number;
  unreadableFolders: number;
  tree: SpaceFolder;
}

/** One folder of a held map, asked for again: to go into it, or after a clean. */
export interface SpaceChildren {
  path: string;
  tree: SpaceFolder;
}

/** Payload of "space-progress". */
export interface SpaceProgress {
  scannedFiles: number;
  currentPath: string;
}
