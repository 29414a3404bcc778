import { describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS } from '../testing/fakeBackend';
import { createBackend, downloadPercents } from './backend';
import type { DropHandler, ShellServices, Transport } from './transport';

interface SentCall {
  command: string;
  args: Record<string, unknown>;
  /** Events that had listeners at the moment the command went out. */
  listening: string[];
  resolve(value: unknown): void;
  reject(reason: unknown): void;
}

/** A transport whose replies and events the test hands out by hand. */
class FakeTransport implements Transport {
  sent: SentCall[] = [];
  listeners = new Map<string, Set<(p: unknown) => void>>();
  dropListeners = new Set<DropHandler>();
  shell: Partial<ShellServices> = {};
  dropsCarryPaths = true;
  desktopProgram = true;

  call(command: string, args: Record<string, unknown>): Promise<unknown> {
    return new Promise((resolve, reject) => {
      const listening = [...this.listeners].filter(([, s]) => s.size > 0).map(([n]) => n);
      this.sent.push({ command, args, listening, resolve, reject });
    });
  }
  listen(event: string, handler: (p: unknown) => void) {
    if (!this.listeners.has(event)) this.listeners.set(event, new Set());
    this.listeners.get(event)!.add(handler);
    return () => this.listeners.get(event)!.delete(handler);
  }
  listenDrops(handler: DropHandler) {
    this.dropListeners.add(handler);
    return () => this.dropListeners.delete(handler);
  }
  emit(event: string, payload: unknown) {
    for (const h of [...(this.listeners.get(event) ?? [])]) h(payload);
  }
  listenerCount(event: string) {
    return this.listeners.get(event)?.size ?? 0;
  }
  last() {
    return this.sent[this.sent.length - 1];
  }
}

describe('backend client', () => {
  it('sends each command with exactly the argument keys of the command table', () => {
    const t = new FakeTransport();
    const b = createBackend(t);
    const none = () => {};
    const cases: [() => unknown, string, Record<string, unknown>][] = [
      [() => b.scanJunk(none), 'scan_junk', {}],
      [() => b.cleanFiles(['a', 'b'], 'permanent', 'junk', none), 'clean_files', { paths: ['a', 'b'], mode: 'permanent', scope: 'junk' }],
      [() => b.scanDuplicates('/r', none), 'scan_duplicates', { root: '/r' }],
      [() => b.scanLargeFiles('/r', 52428800, none), 'scan_large_files', { root: '/r', minBytes: 52428800 }],
      [() => b.scanLargeFiles('/r', null, none), 'scan_large_files', { root: '/r', minBytes: null }],
      [() => b.scanSpace('/r', none), 'scan_space', { root: '/r' }],
      [() => b.spaceChildren(3, 17), 'space_children', { map: 3, folder: 17 }],
      [() => b.openMapFolder('/m/a'), 'open_map_folder', { path: '/m/a' }],
      [() => b.closeSpaceMap(), 'close_space_map', {}],
      [() => b.cleanFiles(['/r/a'], 'trash', 'spaceMap', none), 'clean_files', { paths: ['/r/a'], mode: 'trash', scope: 'spaceMap' }],
      [() => b.listApps(), 'list_apps', {}],
      [() => b.runUninstaller('uninst.exe /S'), 'run_uninstaller', { command: 'uninst.exe /S' }],
      [() => b.listStartupItems(), 'list_startup_items', {}],
      [() => b.setStartupEnabled('run:x', false), 'set_startup_enabled', { id: 'run:x', enabled: false }],
      [() => b.defaultScanRoot(), 'default_scan_root', {}],
      [() => b.supportAddress(), 'support_address', {}],
      [() => b.cancelScan(), 'cancel_scan', {}],
      [() => b.openSitePage('/help'), 'open_site_page', { path: '/help' }],
      [() => b.canSelfUpdate(), 'can_self_update', {}],
      [() => b.prepareUninstall(), 'prepare_uninstall', {}],
      [() => b.getSettings(), 'get_settings', {}],
      [() => b.saveSettings(DEFAULT_SETTINGS), 'save_settings', { newSettings: DEFAULT_SETTINGS }],
    ];
    for (const [invoke, command, args] of cases) {
      invoke();
      expect({ command: t.last().command, args: t.last().args }).toEqual({ command, args });
    }
  });

  it('listens to a progress event only while its command runs, on success and on failure', async () => {
    const t = new FakeTransport();
    const b = createBackend(t);
    const seen: unknown[] = [];

    const scan = b.scanJunk((p) => seen.push(p));
    expect(t.last().listening).toEqual(['scan-progress']);
    t.emit('scan-progress', { percent: 40, currentPath: 'C:\\Temp\\x' });
    t.emit('clean-progress', { done: 1, total: 2 });
    t.last().resolve({ categories: [], totalBytes: 0 });
    await expect(scan).resolves.toEqual({ categories: [], totalBytes: 0 });
    t.emit('scan-progress', { percent: 100, currentPath: '' });
    expect(seen).toEqual([{ percent: 40, currentPath: 'C:\\Temp\\x' }]);
    expect(t.listenerCount('scan-progress')).toBe(0);

    const counts: [number, number][] = [];
    const clean = b.cleanFiles(['a'], 'trash', 'junk', (done, total) => counts.push([done, total]));
    expect(t.last().listening).toEqual(['clean-progress']);
    t.emit('clean-progress', { done: 3, total: 9 });
    t.last().reject('operation cancelled');
    await expect(clean).rejects.toBe('operation cancelled');
    expect(counts).toEqual([[3, 9]]);
    expect(t.listenerCount('clean-progress')).toBe(0);

    const space = b.scanSpace('/r', (p) => seen.push(p));
    expect(t.last().listening).toEqual(['space-progress']);
    t.emit('space-progress', { scannedFiles: 12, currentPath: '/r/a' });
    t.last().reject('operation cancelled');
    await expect(space).rejects.toBe('operation cancelled');
    expect(seen.at(-1)).toEqual({ scannedFiles: 12, currentPath: '/r/a' });
    expect(t.listenerCount('space-progress')).toBe(0);

    const dup = b.scanDuplicates('/r', () => {});
    const large = b.scanLargeFiles('/r', null, () => {});
    expect(t.sent.at(-2)!.listening).toEqual(['dup-progress']);
    expect(t.sent.at(-1)!.listening).toEqual(['dup-progress', 'large-progress']);
    t.sent.at(-2)!.reject('io error: gone');
    t.sent.at(-1)!.resolve({ root: '/r', scannedFiles: 0, totalBytes: 0, files: [] });
    await expect(dup).rejects.toBe('io error: gone');
    await large;
    expect(t.listenerCount('dup-progress') + t.listenerCount('large-progress')).toBe(0);
  });

  it('hands the first dropped path on and ignores empty drops', () => {
    const t = new FakeTransport();
    const got: string[] = [];
    const stop = createBackend(t).onFolderDrop((p) => got.push(p));
    for (const h of t.dropListeners) h(['/a', '/b']);
    for (const h of t.dropListeners) h([]);
    stop();
    expect(got).toEqual(['/a']);
    expect(t.dropListeners.size).toBe(0);
  });

  it('subscribes app events for as long as asked', () => {
    const t = new FakeTransport();
    const got: unknown[] = [];
    const stop = createBackend(t).onAppEvent('scheduled-scan', (p) => got.push(p));
    t.emit('scheduled-scan', 3221225472);
    stop();
    t.emit('scheduled-scan', 1);
    expect(got).toEqual([3221225472]);
  });

  it('rejects shell services the transport does not offer, without pretending', async () => {
    const b = createBackend(new FakeTransport());
    expect(b.folderChooser).toBe('none');
    await expect(b.pickFolder()).rejects.toMatch(/folder/);
    await expect(b.listFolders('/')).rejects.toMatch(/folder/);
    await expect(b.checkForUpdate()).rejects.toMatch(/[Uu]pdate/);
    await expect(b.installUpdate(() => {})).rejects.toMatch(/[Uu]pdate/);
  });

  it('uses the shell updater and folder dialog where offered', async () => {
    const t = new FakeTransport();
    const b = createBackend(t);
    t.shell.pickFolder = async () => '/home/u/Pictures';
    expect(createBackend(t).folderChooser).toBe('shell');
    t.shell.checkUpdate = async () => ({ version: '0.2.0', currentVersion: '0.1.8', date: null, body: '' });
    await expect(b.pickFolder()).resolves.toBe('/home/u/Pictures');
    await expect(b.checkForUpdate()).resolves.toEqual({ version: '0.2.0', notes: '' });

    const steps: string[] = [];
    t.shell.downloadAndInstall = async (version, onEvent) => {
      steps.push(`install ${version}`);
      onEvent({ event: 'Started', contentLength: 4 });
      onEvent({ event: 'Progress', chunkLength: 1 });
      onEvent({ event: 'Finished' });
    };
    t.shell.restart = async () => {
      steps.push('restart');
    };
    const percents: number[] = [];
    await b.installUpdate((p) => percents.push(p));
    expect(steps).toEqual(['install 0.2.0', 'restart']);
    expect(percents).toEqual([0, 25, 100]);

    t.shell.checkUpdate = async () => null;
    await expect(b.checkForUpdate()).resolves.toBeNull();
    await expect(b.installUpdate(() => {})).rejects.toBe('There is no update to install.');
  });

  it("offers the page's own chooser over a shell that only lists folders", async () => {
    const t = new FakeTransport();
    const listing = { path: '/home/u', parent: '/home', folders: [{ name: 'Music', openable: true }], truncated: false };
    t.shell.listFolders = async (path) => ({ ...listing, path });
    t.dropsCarryPaths = false;
    const b = createBackend(t);
    expect([b.folderChooser, b.folderDropsArrive]).toEqual(['page', false]);
    await expect(b.listFolders('/home/u')).resolves.toEqual(listing);
    await expect(b.pickFolder()).rejects.toMatch(/folder/);
  });

  it('names the host system only as one of the two the page knows', async () => {
    const t = new FakeTransport();
    const b = createBackend(t);
    const answers: [unknown, string | null][] = [['linux', 'linux'], ['windows', 'windows'], ['macos', null], [null, null]];
    for (const [reply, expected] of answers) {
      const system = b.hostSystem();
      expect(t.last().command).toBe('host_system');
      t.last().resolve(reply);
      await expect(system).resolves.toBe(expected);
    }
  });

  it('counts a failed can_self_update as able to install in place', async () => {
    const t = new FakeTransport();
    const b = createBackend(t);
    const failed = b.canInstallInPlace();
    t.last().reject('Command can_self_update not found');
    await expect(failed).resolves.toBe(true);
    const no = b.canInstallInPlace();
    t.last().resolve(false);
    await expect(no).resolves.toBe(false);
  });

  it('turns download reports into percents', () => {
    const run = (events: Parameters<ReturnType<typeof downloadPercents>>[0][]) => {
      const out: number[] = [];
      const feed = downloadPercents((p) => out.push(p));
      events.forEach(feed);
      return out;
    };
    expect(
      run([{ event: 'Started', contentLength: null }, { event: 'Progress', chunkLength: 10 }, { event: 'Progress', chunkLength: 10 }, { event: 'Finished' }]),
    ).toEqual([0, 50, 50, 100]);
    expect(
      run([{ event: 'Started', contentLength: 200 }, { event: 'Progress', chunkLength: 101 }, { event: 'Progress', chunkLength: 99 }, { event: 'Finished' }]),
    ).toEqual([0, 51, 99, 100]);
  });
});
