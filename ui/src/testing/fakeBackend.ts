// A back-end client for component tests: every call waits until the test
// settles it, progress callbacks and event handlers are kept for the test to
// drive.

import { vi } from 'vitest';
import type { Backend, FolderChooserKind } from '../bridge/backend';
import type {
  DuplicateGroup,
  DuplicateReport,
  InstalledApp,
  JunkCategory,
  JunkEntry,
  JunkReport,
  LargeFile,
  LargeFilesReport,
  Settings,
  StartupItem,
} from '../bridge/records';

export interface PendingCall {
  method: keyof Backend;
  args: unknown[];
  resolve(value: unknown): void;
  reject(reason: unknown): void;
}

export class FakeBackend {
  calls: PendingCall[] = [];

  /**
   * The desktop window's dialog by default; 'page' stands for the browser shell. `host` sets
   * what differs besides, such as Edge's window on Windows (a dialog, but no drops).
   */
  constructor(folderChooser: FolderChooserKind = 'shell', host: Partial<Pick<Backend, 'folderDropsArrive' | 'desktopProgram'>> = {}) {
    this.client.folderChooser = folderChooser;
    this.client.folderDropsArrive = host.folderDropsArrive ?? folderChooser === 'shell';
    this.client.desktopProgram = host.desktopProgram ?? folderChooser === 'shell';
  }
  appEvents = new Map<string, Set<(payload: unknown) => void>>();
  drops = new Set<(path: string) => void>();

  private pending(method: keyof Backend) {
    return (...args: unknown[]) =>
      new Promise((resolve, reject) => {
        this.calls.push({ method, args, resolve, reject });
      });
  }

  readonly client: Backend & { folderChooser: FolderChooserKind; folderDropsArrive: boolean; desktopProgram: boolean } = {
    folderChooser: 'shell',
    folderDropsArrive: true,
    desktopProgram: true,
    scanJunk: this.pending('scanJunk') as Backend['scanJunk'],
    cleanFiles: this.pending('cleanFiles') as Backend['cleanFiles'],
    scanDuplicates: this.pending('scanDuplicates') as Backend['scanDuplicates'],
    mergeMethods: this.pending('mergeMethods') as Backend['mergeMethods'],
    mergeDuplicates: this.pending('mergeDuplicates') as Backend['mergeDuplicates'],
    scanLargeFiles: this.pending('scanLargeFiles') as Backend['scanLargeFiles'],
    scanSpace: this.pending('scanSpace') as Backend['scanSpace'],
    spaceChildren: this.pending('spaceChildren') as Backend['spaceChildren'],
    openMapFolder: this.pending('openMapFolder'),
    closeSpaceMap: this.pending('closeSpaceMap'),
    listApps: this.pending('listApps') as Backend['listApps'],
    runUninstaller: this.pending('runUninstaller'),
    listStartupItems: this.pending('listStartupItems') as Backend['listStartupItems'],
    setStartupEnabled: this.pending('setStartupEnabled'),
    defaultScanRoot: this.pending('defaultScanRoot') as Backend['defaultScanRoot'],
    supportAddress: this.pending('supportAddress') as Backend['supportAddress'],
    hostSystem: this.pending('hostSystem') as Backend['hostSystem'],
    cancelScan: this.pending('cancelScan'),
    openSitePage: this.pending('openSitePage'),
    canSelfUpdate: this.pending('canSelfUpdate') as Backend['canSelfUpdate'],
    prepareUninstall: this.pending('prepareUninstall') as Backend['prepareUninstall'],
    getSettings: this.pending('getSettings') as Backend['getSettings'],
    saveSettings: this.pending('saveSettings'),
    pickFolder: this.pending('pickFolder') as Backend['pickFolder'],
    listFolders: this.pending('listFolders') as Backend['listFolders'],
    checkForUpdate: this.pending('checkForUpdate') as Backend['checkForUpdate'],
    canInstallInPlace: this.pending('canInstallInPlace') as Backend['canInstallInPlace'],
    installUpdate: this.pending('installUpdate') as Backend['installUpdate'],
    onAppEvent: vi.fn((name: string, handler: (payload: unknown) => void) => {
      if (!this.appEvents.has(name)) this.appEvents.set(name, new Set());
      this.appEvents.get(name)!.add(handler);
      return () => this.appEvents.get(name)!.delete(handler);
    }),
    onFolderDrop: vi.fn((handler: (path: string) => void) => {
      this.drops.add(handler);
      return () => this.drops.delete(handler);
    }),
  };

  /** The calls of one method, oldest first. */
  callsOf(method: keyof Backend): PendingCall[] {
    return this.calls.filter((c) => c.method === method);
  }

  last(method: keyof Backend): PendingCall {
    const all = this.callsOf(method);
    if (all.length === 0) throw new Error(`${method} was not called`);
    return all[all.length - 1];
  }

  emit(name: string, payload: unknown = null) {
    for (const h of [...(this.appEvents.get(name) ?? [])]) h(payload);
  }

  drop(path: string) {
    for (const h of [...this.drops]) h(path);
  }

  subscriptionCount(): number {
    let n = this.drops.size;
    for (const set of this.appEvents.values()) n += set.size;
    return n;
  }
}

export function entry(path: string, bytes: number, extra: Partial<JunkEntry> = {}): JunkEntry {
  const name = path.split(/[/\\]/).pop() ?? path;
  return { path, name, bytes, files: 1, isDir: false, ...extra };
}

export function category(id: string, entries: JunkEntry[], extra: Partial<JunkCategory> = {}): JunkCategory {
  return {
    id,
    name: id,
    totalBytes: entries.reduce((sum, e) => sum + e.bytes, 0),
    lockedCount: 0,
    entries,
    defaultSelected: false,
    ...extra,
  };
}

export function junkReport(categories: JunkCategory[]): JunkReport {
  return { categories, totalBytes: categories.reduce((sum, c) => sum + c.totalBytes, 0) };
}

export function largeFile(path: string, bytes: number, extra: Partial<LargeFile> = {}): LargeFile {
  const name = path.split(/[/\\]/).pop() ?? path;
  return { path, name, bytes, modifiedDaysAgo: 0, kind: 'Other', ...extra };
}

export function largeReport(files: LargeFile[], extra: Partial<LargeFilesReport> = {}): LargeFilesReport {
  return { root: '/home/u', scannedFiles: files.length, totalBytes: files.reduce((s, f) => s + f.bytes, 0), files, ...extra };
}

export function dupReport(groups: DuplicateGroup[], extra: Partial<DuplicateReport> = {}): DuplicateReport {
  const wastedBytes = groups.reduce((s, g) => s + g.bytesEach * (g.paths.length - 1), 0);
  return { root: '/home/u', scannedFiles: 10, wastedBytes, groups, ...extra };
}

export function installedApp(id: string, extra: Partial<InstalledApp> = {}): InstalledApp {
  return {
    id,
    name: id,
    version: '1.0',
    path: `/apps/${id}`,
    appBytes: 0,
    leftoverBytes: 0,
    modifiedDaysAgo: null,
    uninstallCommand: null,
    removable: true,
    leftovers: [],
    ...extra,
  };
}

export function startupItem(name: string, extra: Partial<StartupItem> = {}): StartupItem {
  return {
    id: `/autostart/${name}.desktop`,
    name,
    command: name.toLowerCase(),
    path: `/autostart/${name}.desktop`,
    source: 'Startup folder',
    enabled: true,
    protected: false,
    ...extra,
  };
}

/** The record with every default of a fresh installation. */
export const DEFAULT_SETTINGS: Settings = {
  scheduleEnabled: false,
  intervalHours: 168,
  thresholdBytes: 2147483648,
  launchAtLogin: false,
  minimiseToTray: true,
  defaultCleanMode: 'trash',
  telemetryEnabled: true,
  autoCheckUpdates: true,
};
