import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { App } from './App';
import { BackendProvider } from './bridge/BackendContext';
import type { JunkReport, Settings } from './bridge/records';
import { category, DEFAULT_SETTINGS, dupReport, entry, FakeBackend, junkReport, largeFile, largeReport } from './testing/fakeBackend';

// No update checks unless a test asks for them.
const SETTINGS: Settings = { ...DEFAULT_SETTINGS, autoCheckUpdates: false };

function start(chooser: 'shell' | 'page' = 'shell', host: ConstructorParameters<typeof FakeBackend>[1] = {}) {
  const fake = new FakeBackend(chooser, host);
  const view = render(
    <BackendProvider value={fake.client}>
      <App />
    </BackendProvider>,
  );
  return { fake, view };
}

const settle = (call: { resolve(v: unknown): void }, value: unknown) => act(async () => call.resolve(value));
const fail = (call: { reject(v: unknown): void }, reason: unknown) => act(async () => call.reject(reason));
const heading = () => screen.getAllByRole('heading')[0].textContent;
const button = (name: string) => screen.getByRole('button', { name });
const navTo = (label: string) => fireEvent.click(button(label));

const REPORT = junkReport([category('Caches', [entry('/c/a', 4096)], { defaultSelected: true })]);
const ONE_REMOVED = { freedBytes: 4096, deletedCount: 1, failedCount: 0 };

/** Opens the Disk Cleaner and scans; the scan finds `report`. */
async function showJunk(fake: FakeBackend, report: JunkReport = REPORT) {
  navTo('Disk Cleaner');
  fireEvent.click(button('Scan this device'));
  await settle(fake.last('scanJunk'), report);
}

/** Cleans the shown report's selection, the way the dialog's button `choice` says. */
function cleanSelected(choice = 'Move to Trash or Recycle Bin') {
  fireEvent.click(button('Clean'));
  fireEvent.click(button(choice));
}

afterEach(() => {
  vi.useRealTimers();
});

describe('frame', () => {
  it('opens at home, reads the settings once and holds one subscription of each kind', () => {
    const { fake, view } = start();
    expect(heading()).toBe('What would you like to tidy?');
    expect(fake.callsOf('getSettings')).toHaveLength(1);
    expect([...fake.appEvents.keys()].sort()).toEqual(['scheduled-scan', 'tray-scan-requested']);
    expect(fake.subscriptionCount()).toBe(3);
    view.unmount();
    expect(fake.subscriptionCount()).toBe(0);
  });

  it('runs a tray-requested junk scan with its progress, then shows the results', async () => {
    const { fake } = start();
    act(() => fake.emit('tray-scan-requested'));
    expect(screen.getByRole('button', { name: 'Disk Cleaner' }).getAttribute('aria-current')).toBe('page');
    expect(screen.getByText('0%')).toBeTruthy();

    const scan = fake.last('scanJunk');
    act(() => (scan.args[0] as (p: unknown) => void)({ percent: 37, currentPath: 'C:\\Temp\\x.tmp' }));
    expect(screen.getByText('37%')).toBeTruthy();
    expect(screen.getByText('C:\\Temp\\x.tmp')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Stop' }));
    expect(fake.callsOf('cancelScan')).toHaveLength(1);

    await settle(scan, REPORT);
    expect(screen.getByRole('img', { name: 'Breakdown: 4.00 KB' })).toBeTruthy();
    expect(screen.getByRole('checkbox', { name: 'Select Caches' }).getAttribute('aria-checked')).toBe('true');
  });

  it('ignores the tray while a duplicate scan runs, and starts the junk scan after it ends', async () => {
    const { fake } = start();
    act(() => fake.drop('/home/u/Photos'));
    expect(fake.last('scanDuplicates').args[0]).toBe('/home/u/Photos');
    expect(heading()).toBe('Duplicate Finder');

    act(() => fake.emit('tray-scan-requested'));
    act(() => fake.drop('/somewhere/else'));
    expect(fake.callsOf('scanJunk')).toHaveLength(0);
    expect(fake.callsOf('scanDuplicates')).toHaveLength(1);
    expect(heading()).toBe('Duplicate Finder');

    await fail(fake.last('scanDuplicates'), 'operation cancelled');
    act(() => fake.emit('tray-scan-requested'));
    expect(fake.callsOf('scanJunk')).toHaveLength(1);
    expect(screen.getByText('0%')).toBeTruthy();
  });

  it('scans a dropped folder for duplicates, or for large files on that screen', () => {
    const { fake } = start();
    navTo('Large & Old Files');
    act(() => fake.drop('/data/videos'));
    expect(fake.last('scanLargeFiles').args.slice(0, 2)).toEqual(['/data/videos', 52_428_800]);
    expect(fake.callsOf('scanDuplicates')).toHaveLength(0);
  });

  it('shows the Disk Cleaner on a scheduled scan without scanning', () => {
    const { fake } = start();
    act(() => fake.emit('scheduled-scan', 3221225472));
    expect(screen.getByRole('button', { name: 'Scan this device' })).toBeTruthy();
    expect(fake.callsOf('scanJunk')).toHaveLength(0);
  });

  it('keeps the earlier report when a scan fails, and hides it while another tool scans', async () => {
    const { fake } = start();
    await showJunk(fake);

    fireEvent.click(button('Scan again'));
    expect(screen.getByRole('button', { name: 'Stop' })).toBeTruthy();
    await fail(fake.last('scanJunk'), 'operation cancelled');
    expect(screen.getByRole('img', { name: 'Breakdown: 4.00 KB' })).toBeTruthy();

    act(() => fake.drop('/home/u'));
    navTo('Disk Cleaner');
    expect(screen.getByRole('button', { name: 'Scan this device' })).toBeTruthy();
    await settle(fake.last('scanDuplicates'), { root: '/home/u', scannedFiles: 0, wastedBytes: 0, groups: [] });
    expect(screen.getByRole('img', { name: 'Breakdown: 4.00 KB' })).toBeTruthy();
  });

  it('hands a finished clean to the summary and drops the report it came from, wherever the user went', async () => {
    const { fake } = start();
    await settle(fake.last('getSettings'), { ...SETTINGS, defaultCleanMode: 'permanent' });
    await showJunk(fake);

    cleanSelected('Delete permanently');
    const clean = fake.last('cleanFiles');
    expect(clean.args.slice(0, 3)).toEqual([['/c/a'], 'permanent', 'junk']);

    // Away and back before the clean ends: the running clean's progress is
    // shown, and nothing offers to clean the same report again.
    navTo('Startup Items');
    navTo('Disk Cleaner');
    act(() => (clean.args[3] as (done: number, total: number) => void)(1, 2));
    expect(screen.getByRole('progressbar', { name: 'Cleaning' }).getAttribute('aria-valuenow')).toBe('1');
    expect(screen.queryByRole('button', { name: 'Clean' })).toBeNull();
    expect(fake.callsOf('cleanFiles')).toHaveLength(1);
    navTo('Startup Items');
    await settle(fake.last('cleanFiles'), ONE_REMOVED);
    expect(screen.getByRole('heading', { name: 'Cleaning complete' })).toBeTruthy();
    expect(screen.getByText(/You've freed/).textContent).toBe("You've freed 4.00 KB of space");

    fireEvent.click(screen.getByRole('button', { name: 'Back to all tools' }));
    expect(heading()).toBe('What would you like to tidy?');
    navTo('Disk Cleaner');
    expect(screen.getByRole('button', { name: 'Scan this device' })).toBeTruthy();
  });

  it('keeps a newer report that replaced the cleaned one while the clean ran', async () => {
    const { fake } = start();
    await showJunk(fake);
    cleanSelected();

    act(() => fake.emit('tray-scan-requested'));
    const newer = junkReport([category('Logs', [entry('/l/new.log', 2048)], { defaultSelected: true })]);
    await settle(fake.last('scanJunk'), newer);
    // The clean of the older report still runs: the newer one cannot be cleaned beside it.
    expect(screen.getByRole('progressbar', { name: 'Cleaning' })).toBeTruthy();

    await settle(fake.last('cleanFiles'), ONE_REMOVED);
    expect(screen.getByRole('heading', { name: 'Cleaning complete' })).toBeTruthy();
    navTo('Disk Cleaner');
    expect(screen.getByRole('img', { name: 'Breakdown: 2.00 KB' })).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Clean' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('closes a shown summary when a scan starts from the tray', async () => {
    const { fake } = start();
    await showJunk(fake);
    cleanSelected();
    await settle(fake.last('cleanFiles'), ONE_REMOVED);
    expect(screen.getByRole('heading', { name: 'Cleaning complete' })).toBeTruthy();

    act(() => fake.emit('tray-scan-requested'));
    expect(screen.queryByRole('heading', { name: 'Cleaning complete' })).toBeNull();
    expect(screen.getByText('0%')).toBeTruthy();
  });

  it('discards a screen’s inner state when it is left, but keeps it when it is chosen again', async () => {
    const { fake } = start();
    await showJunk(fake);
    fireEvent.click(screen.getByRole('checkbox', { name: 'Select Caches' }));
    fireEvent.click(screen.getByRole('button', { name: 'Caches' }));

    navTo('Disk Cleaner');
    expect(screen.getByRole('checkbox', { name: 'Select Caches' }).getAttribute('aria-checked')).toBe('false');
    expect(screen.getByRole('button', { name: 'Caches' }).getAttribute('aria-expanded')).toBe('true');

    navTo('Settings');
    navTo('Disk Cleaner');
    expect(screen.getByRole('checkbox', { name: 'Select Caches' }).getAttribute('aria-checked')).toBe('true');
    expect(screen.getByRole('button', { name: 'Caches' }).getAttribute('aria-expanded')).toBe('false');
  });
});

describe('the folder tools', () => {
  const status = () => document.querySelector('.scan-path')?.textContent;
  const DUPS = dupReport([{ bytesEach: 4096, paths: ['/home/u/a.jpg', '/home/u/copy/a.jpg'] }]);

  it('shows a dropped folder’s duplicate scan with its phases and Stop, then its results', async () => {
    const { fake } = start();
    act(() => fake.drop('/home/u'));
    expect(heading()).toBe('Duplicate Finder');
    expect(status()).toBe('Listing files…');
    const scan = fake.last('scanDuplicates');
    const progress = scan.args[1] as (p: unknown) => void;
    act(() => progress({ phase: 'walking', scannedFiles: 2560, hashedFiles: 0, totalToHash: 0 }));
    expect(status()).toBe('Listing files… 2,560');
    act(() => progress({ phase: 'hashing', scannedFiles: 2560, hashedFiles: 1024, totalToHash: 1200 }));
    expect(status()).toBe('Comparing 1,024 / 1,200');
    fireEvent.click(button('Stop'));
    expect(fake.callsOf('cancelScan')).toHaveLength(1);

    await settle(scan, DUPS);
    expect(screen.getByRole('checkbox', { name: 'Select /home/u/copy/a.jpg' })).toBeTruthy();
    fireEvent.click(button('Scan another folder'));
    expect(button('Choose folder…')).toBeTruthy();
  });

  it('shows a dropped folder’s large-files scan on its own screen', async () => {
    const { fake } = start();
    navTo('Large & Old Files');
    expect(document.querySelector('.tool-card')!.classList.contains('droppable')).toBe(true);
    act(() => fake.drop('/data'));
    expect(status()).toBe('Looking through your files…');
    act(() => (fake.last('scanLargeFiles').args[2] as (p: unknown) => void)({ scannedFiles: 1536, currentPath: '/data/x' }));
    expect(status()).toBe('Looked at 1,536 files…');
    await settle(fake.last('scanLargeFiles'), largeReport([largeFile('/data/big.iso', 60 * 1_048_576, { kind: 'Installer or disk image' })]));
    expect(button('All (1)')).toBeTruthy();
  });

  // A browser tab and Edge's window on Windows never learn a dropped folder's path: their cards
  // offer no drop (no "Drop one here", no dashed border, no highlight), and a drop anyway says why.
  it.each([
    ['the desktop window', 'shell', {}, true],
    ['a browser', 'page', {}, false],
    ['Edge’s window', 'shell', { folderDropsArrive: false }, false],
  ] as const)('in %s, offers a drop on the folder tools only where one can arrive', (_host, chooser, host, drops) => {
    const { fake } = start(chooser, host);
    for (const tool of ['Duplicate Finder', 'Large & Old Files']) {
      navTo(tool);
      const card = document.querySelector('.tool-card')!;
      expect(card.classList.contains('droppable')).toBe(drops);
      fireEvent.dragOver(card);
      expect(card.classList.contains('drag-over')).toBe(drops);
      fireEvent.drop(card);
      expect(card.classList.contains('drag-over')).toBe(false);
      expect(screen.queryByText('This window does not tell Dustwick where a dropped folder is. Use "Choose folder…" instead.') !== null).toBe(!drops);
    }
    navTo('Duplicate Finder');
    expect(document.querySelector('.launcher-text')!.textContent).toBe(
      drops ? 'Find duplicate files in a folder. Drop one here or choose it below.' : 'Find duplicate files in a folder. Choose one below.',
    );
    expect(fake.callsOf('scanDuplicates')).toHaveLength(0);
  });

  it('Large & Old Files asks the default root first, and scans it when the dialog is closed without a choice', async () => {
    const { fake } = start();
    navTo('Large & Old Files');
    fireEvent.click(button('Choose folder…'));
    await settle(fake.last('defaultScanRoot'), '/home/u');
    await settle(fake.last('pickFolder'), '/home/u/Videos');
    expect(fake.last('scanLargeFiles').args.slice(0, 2)).toEqual(['/home/u/Videos', 52_428_800]);
    await fail(fake.last('scanLargeFiles'), 'operation cancelled');

    fireEvent.click(button('Choose folder…'));
    await settle(fake.last('defaultScanRoot'), '/home/u');
    await settle(fake.last('pickFolder'), null);
    expect(fake.last('scanLargeFiles').args[0]).toBe('/home/u');
    await fail(fake.last('scanLargeFiles'), 'operation cancelled');

    // No profile folder: nothing to fall back on. No default root at all: no dialog.
    fireEvent.click(button('Choose folder…'));
    await settle(fake.last('defaultScanRoot'), '');
    await settle(fake.last('pickFolder'), null);
    fireEvent.click(button('Choose folder…'));
    await fail(fake.last('defaultScanRoot'), 'no profile');
    expect(fake.callsOf('pickFolder')).toHaveLength(3);
    expect(fake.callsOf('scanLargeFiles')).toHaveLength(2);
  });

  it('Duplicate Finder starts nothing when the dialog is closed, and ignores a folder chosen while another scan runs', async () => {
    const { fake } = start();
    navTo('Duplicate Finder');
    fireEvent.click(button('Choose folder…'));
    await settle(fake.last('pickFolder'), null);
    expect(fake.callsOf('scanDuplicates')).toHaveLength(0);

    fireEvent.click(button('Choose folder…'));
    act(() => fake.emit('tray-scan-requested'));
    navTo('Duplicate Finder');
    await settle(fake.last('pickFolder'), '/home/u/Photos');
    expect(fake.callsOf('scanDuplicates')).toHaveLength(0);
    expect(button('Choose folder…')).toBeTruthy();
  });

  it('in a browser, chooses through the page’s own chooser, which opens at the default scan root', async () => {
    const { fake } = start('page');
    navTo('Duplicate Finder');
    fireEvent.click(button('Choose folder…'));
    await settle(fake.last('defaultScanRoot'), '/home/u');
    expect(fake.last('listFolders').args).toEqual(['/home/u']);
    await settle(fake.last('listFolders'), { path: '/home/u', parent: '/home', folders: [{ name: 'Photos', openable: true }], truncated: false });
    expect(screen.getByRole('dialog', { name: 'Choose a folder' })).toBeTruthy();
    fireEvent.click(button('Choose'));
    expect(screen.queryByRole('dialog')).toBeNull();
    await act(async () => {});
    expect(fake.last('scanDuplicates').args[0]).toBe('/home/u');
    await settle(fake.last('scanDuplicates'), DUPS);

    // Closing it without a choice on Large & Old Files scans the default root.
    navTo('Large & Old Files');
    fireEvent.click(button('Choose folder…'));
    await settle(fake.last('defaultScanRoot'), '/home/u');
    expect(fake.last('listFolders').args).toEqual(['/home/u']);
    fireEvent.keyDown(document.body, { key: 'Escape' });
    await act(async () => {});
    expect(fake.last('scanLargeFiles').args[0]).toBe('/home/u');
  });

  it('runs a clean from the folder tools in the frame: coming back shows its progress, never a second clean', async () => {
    const { fake } = start();
    navTo('Large & Old Files');
    act(() => fake.drop('/data'));
    const big = largeReport([largeFile('/data/a.iso', 60 * 1_048_576), largeFile('/data/b.iso', 70 * 1_048_576)]);
    await settle(fake.last('scanLargeFiles'), big);
    fireEvent.click(button('Select all shown'));
    cleanSelected();
    expect(fake.last('cleanFiles').args.slice(0, 3)).toEqual([['/data/a.iso', '/data/b.iso'], 'trash', 'largeFiles']);

    navTo('Startup Items');
    navTo('Large & Old Files');
    expect(screen.getByRole('progressbar', { name: 'Cleaning' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Clean' })).toBeNull();
    act(() => (fake.last('cleanFiles').args[3] as (d: number, t: number) => void)(1, 2));
    expect(screen.getByRole('progressbar', { name: 'Cleaning' }).getAttribute('aria-valuenow')).toBe('1');

    // A newer report from a drop meanwhile stays when the older one's clean ends.
    act(() => fake.drop('/data'));
    await settle(fake.last('scanLargeFiles'), largeReport([largeFile('/data/c.iso', 80 * 1_048_576)]));
    await settle(fake.last('cleanFiles'), { freedBytes: 130 * 1_048_576, deletedCount: 2, failedCount: 0 });
    expect(screen.getByRole('heading', { name: 'Cleaning complete' })).toBeTruthy();
    navTo('Large & Old Files');
    expect(button('All (1)')).toBeTruthy();
    expect(fake.callsOf('cleanFiles')).toHaveLength(1);
  });

  it('hands a duplicate clean to the summary and drops that report', async () => {
    const { fake } = start();
    act(() => fake.drop('/home/u'));
    await settle(fake.last('scanDuplicates'), DUPS);
    fireEvent.click(button('Auto-select copies'));
    cleanSelected();
    expect(fake.last('cleanFiles').args.slice(0, 3)).toEqual([['/home/u/copy/a.jpg'], 'trash', 'duplicates']);
    await settle(fake.last('cleanFiles'), ONE_REMOVED);
    expect(screen.getByRole('heading', { name: 'Cleaning complete' })).toBeTruthy();
    navTo('Duplicate Finder');
    expect(button('Choose folder…')).toBeTruthy();
  });
});

describe('reports and the folders the back end allows', () => {
  const DUPS = dupReport([{ bytesEach: 4096, paths: ['/home/u/a.jpg', '/home/u/copy/a.jpg'] }], { root: '/home/u' });

  // A new folder scan makes its folder the only one its tool may clean in: a stopped scan must
  // not bring back a report of another folder, whose clean would then fail for every path.
  it.each([
    ['another folder', '/data', false],
    ['the same folder', '/home/u', true],
  ] as const)('a duplicate scan of %s that is stopped brings the held report back: %s', async (_what, folder, back) => {
    const { fake } = start();
    act(() => fake.drop('/home/u'));
    await settle(fake.last('scanDuplicates'), DUPS);
    act(() => fake.drop(folder));
    fireEvent.click(button('Stop'));
    await fail(fake.last('scanDuplicates'), 'operation cancelled');
    expect(screen.queryByRole('checkbox', { name: 'Select /home/u/copy/a.jpg' }) !== null).toBe(back);
    expect(screen.queryByRole('button', { name: 'Choose folder…' }) !== null).toBe(!back);
  });

  it('drops a large-files report of another folder when a new scan starts', async () => {
    const { fake } = start();
    navTo('Large & Old Files');
    act(() => fake.drop('/data'));
    await settle(fake.last('scanLargeFiles'), largeReport([largeFile('/data/a.iso', 60 * 1_048_576)], { root: '/data' }));
    act(() => fake.drop('/other'));
    await fail(fake.last('scanLargeFiles'), 'operation cancelled');
    expect(button('Choose folder…')).toBeTruthy();
  });
});

describe('the end of a clean', () => {
  async function cleanJunk(fake: FakeBackend) {
    await showJunk(fake, junkReport([category('Caches', [entry('/c/a', 4096), entry('/c/b', 4096)], { defaultSelected: true })]));
    cleanSelected();
    return fake.last('cleanFiles');
  }

  it('says a clean was cut short by Stop, with what it removed, and drops the report it came from', async () => {
    const { fake } = start();
    const clean = await cleanJunk(fake);
    await settle(clean, { freedBytes: 4096, deletedCount: 1, failedCount: 0, stopped: true });
    expect(screen.getByRole('heading', { name: 'Cleaning stopped' })).toBeTruthy();
    expect(screen.getByText('It stopped after 1 of 2 items; the rest were left as they were.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Back to all tools' }));
    navTo('Disk Cleaner');
    expect(screen.getByRole('button', { name: 'Scan this device' })).toBeTruthy();
  });

  it('shows a clean that removed nothing as a failure and keeps the report to try again', async () => {
    const { fake } = start();
    const clean = await cleanJunk(fake);
    await settle(clean, { freedBytes: 0, deletedCount: 0, failedCount: 2 });
    expect(screen.getByRole('heading', { name: 'Nothing was removed' })).toBeTruthy();
    expect(screen.queryByText("That's roughly space for:")).toBeNull();
    navTo('Disk Cleaner');
    expect(screen.getByRole('img', { name: 'Breakdown: 8.00 KB' })).toBeTruthy();
  });

  it('names the bin as the back end’s system does', async () => {
    const { fake } = start();
    await settle(fake.last('hostSystem'), 'linux');
    await showJunk(fake);
    cleanSelected('Move to Trash');
    await settle(fake.last('cleanFiles'), ONE_REMOVED);
    expect(screen.getByText(/You've sent/).textContent).toBe("You've sent 4.00 KB to the Trash");
  });
});

describe('automatic update checks', () => {
  it('check 4 s after the settings arrive, daily and when back online; "Not now" hides the bar until the next find', async () => {
    vi.useFakeTimers();
    const { fake } = start();
    await settle(fake.last('getSettings'), { ...SETTINGS, autoCheckUpdates: true });

    act(() => vi.advanceTimersByTime(3999));
    expect(fake.callsOf('checkForUpdate')).toHaveLength(0);
    act(() => vi.advanceTimersByTime(1));
    expect(fake.callsOf('checkForUpdate')).toHaveLength(1);
    await settle(fake.last('checkForUpdate'), { version: '0.2.0', notes: '' });

    const bar = screen.getByRole('status');
    expect(bar.textContent).toContain('Version 0.2.0 of Dustwick is available.');
    fireEvent.click(screen.getByRole('button', { name: 'Not now', description: 'Dismiss until next launch' }));
    expect(screen.queryByRole('status')).toBeNull();

    act(() => window.dispatchEvent(new Event('online')));
    expect(fake.callsOf('checkForUpdate')).toHaveLength(2);
    await fail(fake.last('checkForUpdate'), 'no network');
    expect(screen.queryByRole('status')).toBeNull();

    act(() => vi.advanceTimersByTime(86_400_000));
    expect(fake.callsOf('checkForUpdate')).toHaveLength(3);
    await settle(fake.last('checkForUpdate'), { version: '0.2.0', notes: '' });
    fireEvent.click(screen.getByRole('button', { name: 'See what is new' }));
    await settle(fake.last('getSettings'), SETTINGS);
    expect(heading()).toBe('Settings');
  });

  it('never checks when the settings say no or cannot be read', async () => {
    vi.useFakeTimers();
    const off = start();
    await settle(off.fake.last('getSettings'), SETTINGS);
    const unread = start();
    await fail(unread.fake.last('getSettings'), 'io error');
    act(() => {
      vi.advanceTimersByTime(86_400_000 + 4000);
      window.dispatchEvent(new Event('online'));
    });
    expect(off.fake.callsOf('checkForUpdate')).toHaveLength(0);
    expect(unread.fake.callsOf('checkForUpdate')).toHaveLength(0);
  });
});
