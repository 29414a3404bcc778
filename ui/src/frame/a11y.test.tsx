// The frame for keyboard and screen-reader users: one level-one heading per
// view, the focus moved to it when the view changes, and what the live region
// says while scans and cleans run.

import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { App } from '../App';
import { BackendProvider } from '../bridge/BackendContext';
import { category, DEFAULT_SETTINGS, dupReport, entry, FakeBackend, junkReport, largeFile, largeReport } from '../testing/fakeBackend';
import {
  cleanFinished,
  percentOf,
  quarterReached,
  SCAN_ENDED_EARLY,
  scanFinished,
} from './announcements';

const settle = (call: { resolve(v: unknown): void }, value: unknown) => act(async () => call.resolve(value));
const fail = (call: { reject(v: unknown): void }, reason: unknown) => act(async () => call.reject(reason));

async function start() {
  const fake = new FakeBackend();
  render(
    <BackendProvider value={fake.client}>
      <App />
    </BackendProvider>,
  );
  await settle(fake.last('getSettings'), { ...DEFAULT_SETTINGS, autoCheckUpdates: false });
  return fake;
}

const navTo = (label: string) => fireEvent.click(screen.getByRole('button', { name: label }));
const levelOne = () => screen.getAllByRole('heading', { level: 1 }).map((h) => h.textContent);
const focused = () => document.activeElement?.textContent;
const said = () => [...screen.getByRole('log', { name: 'Announcements' }).children].map((p) => p.textContent);
const REPORT = junkReport([category('Caches', [entry('/c/a', 4096), entry('/c/b', 1024)], { defaultSelected: true })]);

describe('announcement rules', () => {
  it.each([
    // last said, percent now, quarter to say
    [0, 0, null],
    [0, 24, null],
    [0, 25, 25],
    [0, 60, 50],
    [25, 49, null],
    [25, 50, 50],
    [50, 99, 75],
    [75, 100, null],
    [50, 100, null],
  ])('after %i%, at %i% says %s', (last, percent, quarter) => {
    expect(quarterReached(last, percent)).toBe(quarter);
  });

  it('words what a scan found and how a clean ended', () => {
    expect(percentOf(1, 3)).toBe(33);
    expect(percentOf(5, 0)).toBe(0);
    expect(scanFinished({ kind: 'junk', report: REPORT })).toBe('Scan finished: 5.00 KB of unnecessary files found.');
    expect(scanFinished({ kind: 'dup', report: dupReport([]) })).toBe('Search finished: no duplicates found.');
    expect(scanFinished({ kind: 'dup', report: dupReport([{ bytesEach: 1024, paths: ['/a', '/b'] }], { wastedBytes: 1024 }) })).toBe(
      'Search finished: 1 duplicate set, 1.00 KB wasted.',
    );
    expect(scanFinished({ kind: 'large', report: largeReport([largeFile('/v.mkv', 2048)], { totalBytes: 2048 }) })).toBe(
      'Scan finished: 1 large file found, 2.00 KB in all.',
    );
    const done = { freedBytes: 2048, deletedCount: 2, failedCount: 0 };
    expect(cleanFinished(done, 'trash', 'Trash')).toBe('Cleaning complete: 2.00 KB sent to the Trash.');
    expect(cleanFinished({ ...done, failedCount: 1 }, 'permanent', 'Trash')).toBe('Cleaning complete: 2.00 KB freed. 1 item could not be removed.');
    expect(cleanFinished({ ...done, stopped: true }, 'permanent', 'Trash')).toBe('Cleaning stopped: 2.00 KB freed.');
    expect(cleanFinished({ freedBytes: 0, deletedCount: 0, failedCount: 3 }, 'permanent', 'Trash')).toBe('Nothing was removed: 3 items could not be.');
  });
});

describe('the frame for keyboard and screen-reader users', () => {
  it('has one level-one heading in every view, and moves the focus to it when the view changes', async () => {
    const fake = await start();
    // The page's first view keeps the focus where the window put it.
    expect(levelOne()).toEqual(['What would you like to tidy?']);
    expect(document.activeElement).toBe(document.body);

    fireEvent.click(screen.getByRole('button', { name: /^Disk Cleaner Find caches/ }));
    expect([levelOne(), focused()]).toEqual([['Disk Cleaner'], 'Disk Cleaner']);
    const scanButton = screen.getByRole('button', { name: 'Scan this device' });
    scanButton.focus();
    fireEvent.click(scanButton);
    // A scan started from the launcher keeps the focus on its button, now Stop.
    expect(focused()).toBe('Stop');
    await settle(fake.last('scanJunk'), REPORT);
    expect([levelOne(), focused()]).toEqual([['Disk Cleaner'], 'Disk Cleaner']);
    expect(document.activeElement?.tagName).toBe('H1');

    for (const [tool, loads] of [
      ['App Uninstaller', 'listApps'],
      ['Startup Items', 'listStartupItems'],
      ['Settings', 'getSettings'],
    ] as const) {
      navTo(tool);
      // Also while the screen's content is still on its way.
      expect([tool, levelOne(), focused()]).toEqual([tool, [tool], tool]);
      await fail(fake.last(loads), 'no answer');
      expect([tool, levelOne()]).toEqual([tool, [tool]]);
    }

    navTo('Disk Cleaner');
    fireEvent.click(screen.getByRole('button', { name: 'Clean' }));
    fireEvent.click(screen.getByRole('button', { name: 'Move to Trash or Recycle Bin' }));
    // The dialog's opener went with the clean: the focus goes to the view's heading, not the page.
    expect(focused()).toBe('Disk Cleaner');
    await settle(fake.last('cleanFiles'), { freedBytes: 5120, deletedCount: 2, failedCount: 0 });
    expect([levelOne(), focused()]).toEqual([['Cleaning complete'], 'Cleaning complete']);
    fireEvent.click(screen.getByRole('button', { name: 'Back to all tools' }));
    expect(focused()).toBe('What would you like to tidy?');
  }, 20_000);

  it('says a scan politely: its start, each quarter once, and what it found; a stopped one says so', async () => {
    const fake = await start();
    navTo('Disk Cleaner');
    fireEvent.click(screen.getByRole('button', { name: 'Scan this device' }));
    const scan = fake.last('scanJunk');
    const report = (percent: number) => act(() => (scan.args[0] as (p: unknown) => void)({ percent, currentPath: '/c' }));
    for (const percent of [0, 10, 30, 40, 80, 100]) report(percent);
    await settle(scan, REPORT);
    expect(said()).toEqual(['Scan 25% done.', 'Scan 75% done.', 'Scan finished: 5.00 KB of unnecessary files found.']);
    expect(screen.getByRole('log').getAttribute('aria-live')).toBe('polite');

    fireEvent.click(screen.getByRole('button', { name: 'Scan again' }));
    expect(said().at(-1)).toBe('Scanning this device.');
    await fail(fake.last('scanJunk'), 'operation cancelled');
    expect(said().at(-1)).toBe(SCAN_ENDED_EARLY);
  });

  it("says a clean's start, its quarters and its end, or why it did not finish", async () => {
    const fake = await start();
    navTo('Disk Cleaner');
    fireEvent.click(screen.getByRole('button', { name: 'Scan this device' }));
    await settle(fake.last('scanJunk'), REPORT);
    fireEvent.click(screen.getByRole('button', { name: 'Clean' }));
    fireEvent.click(screen.getByRole('button', { name: 'Move to Trash or Recycle Bin' }));
    const clean = fake.last('cleanFiles');
    for (const done of [0, 1, 2]) act(() => (clean.args[3] as (done: number, total: number) => void)(done, 2));
    await fail(clean, 'io error: Input/output error');
    expect(said().slice(-3)).toEqual(['Cleaning 2 items.', 'Cleaning 50% done.', 'Cleaning did not finish: io error: Input/output error']);

    fireEvent.click(screen.getByRole('button', { name: 'Clean' }));
    fireEvent.click(screen.getByRole('button', { name: 'Move to Trash or Recycle Bin' }));
    await settle(fake.last('cleanFiles'), { freedBytes: 5120, deletedCount: 2, failedCount: 0 });
    expect(said().slice(-2)).toEqual(['Cleaning 2 items.', 'Cleaning complete: 5.00 KB sent to the Trash or Recycle Bin.']);
  });
});
