import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { App } from '../../App';
import { BackendProvider } from '../../bridge/BackendContext';
import type { SpaceFolder } from '../../bridge/records';
import { DEFAULT_SETTINGS, FakeBackend } from '../../testing/fakeBackend';
import { smallerItems, spaceFile, spaceFolder, spaceReport } from '../../testing/spaceNodes';

const settle = (call: { resolve(v: unknown): void }, value: unknown) => act(async () => call.resolve(value));
const fail = (call: { reject(v: unknown): void }, reason: unknown) => act(async () => call.reject(reason));
const button = (name: string | RegExp) => screen.getByRole('button', { name });
const box = (name: string) => screen.getByRole('checkbox', { name: `Select ${name}` });
const rows = () => [...document.querySelectorAll('.space-row')].map((r) => [...r.children].slice(1).map((c) => c.textContent));
const crumbs = () => within(screen.getByRole('navigation', { name: 'Folders' })).getAllByRole('listitem').map((li) => li.textContent);
const selectedNote = () => screen.getByText('Selected:').textContent;

const KiB = 1024;
const VIDEOS = spaceFolder('Videos', [spaceFile('trip.mkv', 600 * KiB, 0), spaceFile('clip.mp4', 200 * KiB, 0)], { id: 11, bytes: 804 * KiB });
const TREE = spaceFolder('u', [VIDEOS, spaceFile('notes.pdf', 150 * KiB, 4, 1), smallerItems(30, 46 * KiB, 31)], { id: 10, bytes: 1000 * KiB });

async function openMap(tree: SpaceFolder = TREE) {
  const fake = new FakeBackend();
  render(
    <BackendProvider value={fake.client}>
      <App />
    </BackendProvider>,
  );
  await settle(fake.last('getSettings'), { ...DEFAULT_SETTINGS, autoCheckUpdates: false });
  fireEvent.click(screen.getByRole('button', { name: /^Space Map See what takes up/ }));
  fireEvent.click(button('Choose folder…'));
  await settle(fake.last('defaultScanRoot'), '/home/u');
  await settle(fake.last('pickFolder'), null);
  expect(fake.last('scanSpace').args[0]).toBe('/home/u');
  const onProgress = fake.last('scanSpace').args[1] as (p: unknown) => void;
  act(() => onProgress({ scannedFiles: 12_345, currentPath: '/home/u/Videos' }));
  expect(document.querySelector('.scan-path')!.textContent).toBe('Counted 12,345 files · /home/u/Videos');
  expect(button('Stop')).toBeTruthy();
  await settle(fake.last('scanSpace'), spaceReport(tree, { map: 4, fileCount: 33, folderCount: 2 }));
  return fake;
}

// Each test drives the whole frame; on a busy machine that takes longer than a unit's default.
describe('the Space Map', { timeout: 30_000 }, () => {
  it('maps the default root when the dialog is closed, and lists the folder on show beside the map', async () => {
    await openMap();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Space Map');
    expect(document.activeElement).toBe(screen.getByRole('heading', { level: 1 }));
    expect(document.querySelector('.space-summary')!.textContent).toBe('1000 KB in 33 files and 2 folders under /home/u.');
    expect([...screen.getByRole('log', { name: 'Announcements' }).children].map((p) => p.textContent)).toEqual([
      'Mapping the folder.',
      'Map ready: 1000 KB in 33 files.',
    ]);
    expect(crumbs()).toEqual(['u']);
    expect(rows()).toEqual([
      ['Videos', '80%', '2 files', '804 KB'],
      ['notes.pdf', '15%', '1 file', '150 KB'],
      ['30 smaller items', '4.6%', '31 files', '46.0 KB'],
    ]);
    // The folded smaller items can be neither selected nor cleaned.
    expect(screen.getAllByRole('checkbox')).toHaveLength(2);
    expect(screen.getByRole('img', { name: /^Map of u:/ })).toBeTruthy();
    expect(selectedNote()).toBe('Selected: 0 B');
    expect((button('Clean') as HTMLButtonElement).disabled).toBe(true);

    // The overlay adds what can be cleaned to the legend.
    const legend = () => within(screen.getByRole('list', { name: 'Colours on the map' })).getAllByRole('listitem').map((li) => li.textContent);
    expect(legend()).toHaveLength(9);
    fireEvent.click(screen.getByRole('switch', { name: 'Show what Dustwick can clean' }));
    expect(legend().slice(0, 2)).toEqual(['Junk Dustwick can clean', 'Extra copy of a duplicate']);
  });

  it('goes into a folder at once from the held reply, then takes its fresh tree; Back and the trail go up', async () => {
    const fake = await openMap();
    // Pressed from the keyboard: the name pressed goes away with its folder, and the focus goes to the new one's heading.
    button('Videos, open folder').focus();
    fireEvent.click(button('Videos, open folder'));
    expect(crumbs()).toEqual(['u', 'Videos']);
    expect(rows().map((r) => r[0])).toEqual(['trip.mkv', 'clip.mp4']);
    expect(document.activeElement).toBe(screen.getByRole('heading', { level: 2 }));
    expect(fake.last('spaceChildren').args).toEqual([4, 11]);
    const fresh = spaceFolder('Videos', [spaceFile('trip.mkv', 600 * KiB, 0), spaceFile('clip.mp4', 200 * KiB, 0), spaceFile('new.mkv', 1 * KiB, 0)], { id: 11 });
    await settle(fake.last('spaceChildren'), { path: '/home/u/Videos', tree: fresh });
    expect(rows().map((r) => r[0])).toEqual(['trip.mkv', 'clip.mp4', 'new.mkv']);
    expect(screen.getByRole('log', { name: 'Announcements' }).textContent).toContain('Videos: 804 KB, 2 entries.');

    fireEvent.click(button('Back'));
    expect(crumbs()).toEqual(['u']);
    expect((button('Back') as HTMLButtonElement).disabled).toBe(true);

    // A map the back end no longer holds says so.
    fireEvent.click(button('Videos, open folder'));
    await fail(fake.last('spaceChildren'), 'This map is out of date. Scan again.');
    expect(screen.getByRole('alert').textContent).toBe('This map is out of date. Scan again.');
    fireEvent.click(within(screen.getByRole('navigation', { name: 'Folders' })).getByRole('button', { name: 'u' }));
    expect(crumbs()).toEqual(['u']);
  });

  it('cleans a selection once (a folder takes what is inside it), then shows the smaller map without a rescan', async () => {
    const fake = await openMap();
    fireEvent.click(button('Videos, open folder'));
    fireEvent.click(box('trip.mkv'));
    fireEvent.click(button('Back'));
    fireEvent.click(box('Videos'));
    fireEvent.click(box('notes.pdf'));
    expect(selectedNote()).toBe('Selected: 954 KB');
    fireEvent.click(button('Clean'));
    expect(screen.getByText('2 items selected. Choose what happens to them:')).toBeTruthy();
    fireEvent.click(button('Move to Trash or Recycle Bin'));
    expect(fake.last('cleanFiles').args.slice(0, 3)).toEqual([['/home/u/Videos', '/home/u/notes.pdf'], 'trash', 'spaceMap']);

    const asked = fake.callsOf('spaceChildren').length;
    await settle(fake.last('cleanFiles'), { freedBytes: 954 * KiB, deletedCount: 2, failedCount: 0 });
    expect(screen.getByRole('heading', { name: 'Cleaning complete' })).toBeTruthy();
    // Only the folder on show is asked again: the map is not scanned again.
    expect(fake.callsOf('spaceChildren').slice(asked).map((c) => c.args)).toEqual([[4, 10]]);
    expect(fake.callsOf('scanSpace')).toHaveLength(1);
    await settle(fake.last('spaceChildren'), { path: '/home/u', tree: spaceFolder('u', [smallerItems(30, 46 * KiB, 31)], { id: 10, bytes: 50 * KiB }) });
    fireEvent.click(button('Back to the map'));
    expect(rows()).toEqual([['30 smaller items', '92%', '31 files', '46.0 KB']]);
    expect(document.querySelector('.space-summary')!.textContent).toBe('50.0 KB in 31 files and 2 folders under /home/u.');
    expect(fake.callsOf('closeSpaceMap')).toHaveLength(0);
  });

  it('shows a folder in the file manager from its menu, and hands the map back on leaving or mapping another folder', async () => {
    const fake = await openMap();
    fireEvent.contextMenu(box('Videos').closest('.space-row')!);
    const menu = screen.getByRole('menu', { name: 'Videos' });
    expect(within(menu).getAllByRole('menuitem').map((m) => m.textContent)).toEqual(['Open', 'Open in file manager', 'Select']);
    expect(document.activeElement).toBe(within(menu).getAllByRole('menuitem')[0]);
    fireEvent.click(within(menu).getByRole('menuitem', { name: 'Open in file manager' }));
    expect(fake.last('openMapFolder').args).toEqual(['/home/u/Videos']);
    expect(screen.queryByRole('menu')).toBeNull();
    // A file's menu only picks it.
    fireEvent.keyDown(box('notes.pdf'), { key: 'F10', shiftKey: true });
    expect(within(screen.getByRole('menu', { name: 'notes.pdf' })).getAllByRole('menuitem').map((m) => m.textContent)).toEqual(['Select']);
    fireEvent.keyDown(screen.getByRole('menu'), { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();

    fireEvent.click(button('Map another folder'));
    expect(fake.callsOf('closeSpaceMap')).toHaveLength(1);
    expect(button('Choose folder…')).toBeTruthy();

    fireEvent.click(button('Choose folder…'));
    await settle(fake.last('defaultScanRoot'), '/home/u');
    await settle(fake.last('pickFolder'), '/home/u/Videos');
    await settle(fake.last('scanSpace'), spaceReport(VIDEOS, { root: '/home/u/Videos', map: 5 }));
    fireEvent.click(button('Startup Items'));
    expect(fake.callsOf('closeSpaceMap')).toHaveLength(2);
    fireEvent.click(button('Space Map'));
    expect(button('Choose folder…')).toBeTruthy();
  });
});
