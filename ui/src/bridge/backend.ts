// The client through which every screen talks to the back end: one method per
// command, the progress subscriptions around long calls, and the shell's
// services (folder dialog, updater).

import type {
  AppsListing,
  CleanMode,
  CleanResult,
  CleanScope,
  DupProgress,
  DuplicateReport,
  FolderListing,
  HostSystem,
  JunkReport,
  LargeFilesReport,
  LargeProgress,
  MergeMethod,
  MergeResult,
  MergeSet,
  RemovalSummary,
  ScanProgress,
  SetMethods,
  Settings,
  SpaceChildren,
  SpaceProgress,
  SpaceReport,
  StartupListing,
} from './records';
import type { DownloadEvent, Transport, Unsubscribe } from './transport';

export interface UpdateAvailable {
  version: string;
  /** Empty when the offer has no release notes. */
  notes: string;
}

/**
 * How a folder is chosen: the shell's own dialog (`pickFolder`), the page's
 * chooser over the shell's folder listing (`listFolders`), or not at all.
 */
export type FolderChooserKind = 'shell' | 'page' | 'none';

export interface Backend {
  scanJunk(onProgress: (p: ScanProgress) => void): Promise<JunkReport>;
  cleanFiles(
    paths: string[],
    mode: CleanMode,
    scope: CleanScope,
    onProgress: (done: number, total: number) => void,
  ): Promise<CleanResult>;
  scanDuplicates(root: string, onProgress: (p: DupProgress) => void): Promise<DuplicateReport>;
  /** Which ways of storing copies once each set allows, in the order given. */
  mergeMethods(sets: MergeSet[]): Promise<SetMethods[]>;
  mergeDuplicates(
    sets: MergeSet[],
    method: MergeMethod,
    onProgress: (done: number, total: number) => void,
  ): Promise<MergeResult>;
  scanLargeFiles(
    root: string,
    minBytes: number | null,
    onProgress: (p: LargeProgress) => void,
  ): Promise<LargeFilesReport>;
  /** Maps a folder; the back end keeps the whole tree for `spaceChildren` until it is closed or replaced. */
  scanSpace(root: string, onProgress: (p: SpaceProgress) => void): Promise<SpaceReport>;
  /** One folder of the held map, cut to the back end's node budget. */
  spaceChildren(map: number, folder: number): Promise<SpaceChildren>;
  /** Shows a folder of the map on show in the file manager. */
  openMapFolder(path: string): Promise<unknown>;
  /** Hands the held map's memory back. */
  closeSpaceMap(): Promise<unknown>;
  listApps(): Promise<AppsListing>;
  runUninstaller(command: string): Promise<unknown>;
  listStartupItems(): Promise<StartupListing>;
  setStartupEnabled(id: string, enabled: boolean): Promise<unknown>;
  defaultScanRoot(): Promise<string>;
  /** The address users may write to for help (a build setting); empty when the build has none. */
  supportAddress(): Promise<string>;
  /** The system the back end runs on; null when it names one the page does not know. */
  hostSystem(): Promise<HostSystem | null>;
  cancelScan(): Promise<unknown>;
  openSitePage(path: string): Promise<unknown>;
  canSelfUpdate(): Promise<boolean>;
  prepareUninstall(): Promise<RemovalSummary>;
  getSettings(): Promise<Settings>;
  saveSettings(newSettings: Settings): Promise<unknown>;
  readonly folderChooser: FolderChooserKind;
  /** Whether a folder dropped onto the window reaches the page with its path. */
  readonly folderDropsArrive: boolean;
  /** Whether the page is shown by the desktop program, whose tray and login item the settings control. */
  readonly desktopProgram: boolean;
  /** The chosen folder, or null when the dialog is closed without a choice. */
  pickFolder(): Promise<string | null>;
  /** The sub-folders of a folder, for the page's own chooser. */
  listFolders(path: string): Promise<FolderListing>;
  onAppEvent(name: string, handler: (payload: unknown) => void): Unsubscribe;
  /** Calls the handler with the first path of each drop that carries one. */
  onFolderDrop(handler: (path: string) => void): Unsubscribe;
  /** The offered version and its notes, or null when there is no newer version. */
  checkForUpdate(): Promise<UpdateAvailable | null>;
  /** Whether an update may be installed in place; true when the back end cannot say. */
  canInstallInPlace(): Promise<boolean>;
  /** Downloads and installs the offered update, reporting whole percents, then restarts. */
  installUpdate(onPercent: (percent: number) => void): Promise<void>;
}

const NO_FOLDER_DIALOG = 'Choosing a folder needs the Dustwick window; this page has no folder dialog.';
const NO_FOLDER_LISTING = 'This window lists no folders for the page; it has a folder dialog of its own.';
const NO_UPDATER = 'Updates are not available here: this page cannot reach the Dustwick updater.';
const NO_RESTART = 'Restarting is not available here; please restart Dustwick yourself.';

/**
 * Turns the updater's download reports into whole percents: 0 at the start,
 * the share received (never 100 before the end) or 50 when the size is
 * unknown, and 100 when finished.
 */
export function downloadPercents(onPercent: (percent: number) => void): (e: DownloadEvent) => void {
  let total = 0;
  let received = 0;
  return (e) => {
    switch (e.event) {
      case 'Started':
        total = e.contentLength ?? 0;
        received = 0;
        onPercent(0);
        break;
      case 'Progress':
        received += e.chunkLength;
        onPercent(total > 0 ? Math.min(99, Math.round((received / total) * 100)) : 50);
        break;
      case 'Finished':
        onPercent(100);
        break;
    }
  };
}

export function createBackend(transport: Transport): Backend {
  const call = (command: string, args: Record<string, unknown> = {}) => transport.call(command, args);

  // The progress event is subscribed just before the command goes out and
  // dropped when it settles, so a late event of an ended call reaches nobody.
  async function callWithProgress(
    event: string,
    onPayload: (payload: unknown) => void,
    command: string,
    args: Record<string, unknown> = {},
  ): Promise<unknown> {
    const stop = transport.listen(event, onPayload);
    try {
      return await transport.call(command, args);
    } finally {
      stop();
    }
  }

  const { pickFolder: shellDialog, listFolders: shellListing } = transport.shell;

  return {
    folderChooser: shellDialog ? 'shell' : shellListing ? 'page' : 'none',
    folderDropsArrive: transport.dropsCarryPaths,
    desktopProgram: transport.desktopProgram,
    async scanJunk(onProgress) {
      return (await callWithProgress('scan-progress', (p) => onProgress(p as ScanProgress), 'scan_junk')) as JunkReport;
    },
    async cleanFiles(paths, mode, scope, onProgress) {
      const result = await callWithProgress(
        'clean-progress',
        (p) => {
          const { done, total } = p as { done: number; total: number };
          onProgress(done, total);
        },
        'clean_files',
        { paths, mode, scope },
      );
      return result as CleanResult;
    },
    async scanDuplicates(root, onProgress) {
      return (await callWithProgress('dup-progress', (p) => onProgress(p as DupProgress), 'scan_duplicates', {
        root,
      })) as DuplicateReport;
    },
    async mergeMethods(sets) {
      return (await call('merge_methods', { sets })) as SetMethods[];
    },
    async mergeDuplicates(sets, method, onProgress) {
      const result = await callWithProgress(
        'merge-progress',
        (p) => {
          const { done, total } = p as { done: number; total: number };
          onProgress(done, total);
        },
        'merge_duplicates',
        { sets, method },
      );
      return result as MergeResult;
    },
    async scanLargeFiles(root, minBytes, onProgress) {
      return (await callWithProgress('large-progress', (p) => onProgress(p as LargeProgress), 'scan_large_files', {
        root,
        minBytes,
      })) as LargeFilesReport;
    },
    async scanSpace(root, onProgress) {
      return (await callWithProgress('space-progress', (p) => onProgress(p as SpaceProgress), 'scan_space', {
        root,
      })) as SpaceReport;
    },
    async spaceChildren(map, folder) {
      return (await call('space_children', { map, folder })) as SpaceChildren;
    },
    openMapFolder(path) {
      return call('open_map_folder', { path });
    },
    closeSpaceMap() {
      return call('close_space_map');
    },
    async listApps() {
      return (await call('list_apps')) as AppsListing;
    },
    runUninstaller(command) {
      return call('run_uninstaller', { command });
    },
    async listStartupItems() {
      return (await call('list_startup_items')) as StartupListing;
    },
    setStartupEnabled(id, enabled) {
      return call('set_startup_enabled', { id, enabled });
    },
    async defaultScanRoot() {
      return (await call('default_scan_root')) as string;
    },
    async supportAddress() {
      const address = await call('support_address');
      return typeof address === 'string' ? address : '';
    },
    async hostSystem() {
      const system = await call('host_system');
      return system === 'linux' || system === 'windows' ? system : null;
    },
    cancelScan() {
      return call('cancel_scan');
    },
    openSitePage(path) {
      return call('open_site_page', { path });
    },
    async canSelfUpdate() {
      return (await call('can_self_update')) as boolean;
    },
    async prepareUninstall() {
      return (await call('prepare_uninstall')) as RemovalSummary;
    },
    async getSettings() {
      return (await call('get_settings')) as Settings;
    },
    saveSettings(newSettings) {
      return call('save_settings', { newSettings });
    },
    async pickFolder() {
      const pick = transport.shell.pickFolder;
      if (!pick) throw NO_FOLDER_DIALOG;
      return pick();
    },
    async listFolders(path) {
      const list = transport.shell.listFolders;
      if (!list) throw NO_FOLDER_LISTING;
      return list(path);
    },
    onAppEvent(name, handler) {
      return transport.listen(name, handler);
    },
    onFolderDrop(handler) {
      return transport.listenDrops((paths) => {
        if (paths.length > 0) handler(paths[0]);
      });
    },
    async checkForUpdate() {
      const check = transport.shell.checkUpdate;
      if (!check) throw NO_UPDATER;
      const offer = await check();
      return offer ? { version: offer.version, notes: offer.body } : null;
    },
    async canInstallInPlace() {
      try {
        return (await call('can_self_update')) !== false;
      } catch {
        return true;
      }
    },
    async installUpdate(onPercent) {
      const { checkUpdate, downloadAndInstall, restart } = transport.shell;
      if (!checkUpdate || !downloadAndInstall) throw NO_UPDATER;
      const offer = await checkUpdate();
      if (!offer) throw 'There is no update to install.';
      await downloadAndInstall(offer.version, downloadPercents(onPercent));
      if (!restart) throw NO_RESTART;
      await restart();
    },
  };
}
