import { act, fireEvent, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { DuplicateReport } from '../../bridge/records';
import { dupReport } from '../../testing/fakeBackend';
import { box, MiB, selectedNote, showFolderResults } from '../../testing/folderResults';
import { DuplicateResults } from './DuplicateResults';
import { HARD_LINK_WARNING } from './MergeDialog';

const show = (report: DuplicateReport) => showFolderResults(DuplicateResults, report, 'permanent');
const ticks = () => screen.getAllByRole('checkbox').map((b) => b.getAttribute('aria-checked') === 'true');
const keeps = () => [...document.querySelectorAll('.dup-path')].map((row) => row.querySelector('.keep-tag') !== null);
const summary = () => document.querySelector('.dup-summary')!.textContent;
const cleanButton = () => screen.getByRole('button', { name: 'Clean' }) as HTMLButtonElement;

const REPORT = dupReport(
  [
    { bytesEach: 96 * MiB, paths: ['/home/u/Movies/trip.mov', '/home/u/Backup/2023/trip.mov', '/home/u/Desktop/trip.mov'] },
    { bytesEach: 2048, paths: ['/home/u/a.txt', '/home/u/old/a.txt'] },
  ],
  { root: '/home/u', scannedFiles: 12_345 },
);

describe('duplicate results', () => {
  it('starts with nothing selected and every copy kept', () => {
    show(REPORT);
    expect(summary()).toBe('Scanned 12,345 files in /home/u. 2 duplicate sets, 192 MB wasted.');
    expect([...document.querySelectorAll('.dup-group-head')].map((h) => h.textContent)).toEqual([
      'trip.mov3 copies · 96.0 MB each · 192 MB wasted',
      'a.txt2 copies · 2.00 KB each · 2.00 KB wasted',
    ]);
    const row = document.querySelector('.dup-path')!;
    expect(row.getAttribute('title')).toBe('/home/u/Movies/trip.mov');
    expect(row.querySelector('.dup-folder')!.textContent).toBe('/home/u/Movies');
    expect(ticks()).toEqual([false, false, false, false, false]);
    expect(keeps()).toEqual([true, true, true, true, true]);
    expect(selectedNote()).toBe('Selected: 0 B');
    expect(cleanButton().disabled).toBe(true);
  });

  it('never lets the last copy of a set be ticked, and counts each ticked copy once', () => {
    show(REPORT);
    fireEvent.click(box('/home/u/Movies/trip.mov'));
    fireEvent.click(box('/home/u/Desktop/trip.mov'));
    fireEvent.click(box('/home/u/Backup/2023/trip.mov'));
    expect(ticks()).toEqual([true, false, true, false, false]);
    expect(keeps()).toEqual([false, true, false, true, true]);
    expect(selectedNote()).toBe('Selected: 192 MB');
    fireEvent.click(box('/home/u/Movies/trip.mov'));
    fireEvent.click(box('/home/u/Backup/2023/trip.mov'));
    expect(ticks()).toEqual([false, true, true, false, false]);
  });

  it('"Auto-select copies" replaces the selection, unticking a first copy the user had ticked', () => {
    show(REPORT);
    fireEvent.click(box('/home/u/a.txt'));
    fireEvent.click(screen.getByRole('button', { name: 'Auto-select copies' }));
    expect(ticks()).toEqual([false, true, true, false, true]);
    expect(keeps()).toEqual([true, false, false, true, false]);
    expect(selectedNote()).toBe('Selected: 192 MB');
  });

  it("cleans the selected copies; while the frame's clean runs the bar shows it, after a failed one the selection stays", () => {
    const { onClean, cleaning } = show(REPORT);
    fireEvent.click(screen.getByRole('button', { name: 'Auto-select copies' }));
    fireEvent.click(cleanButton());
    expect(screen.getByText('Clean 192 MB?')).toBeTruthy();
    expect(screen.getByText('3 items selected. Choose what happens to them:')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Delete permanently' }));
    expect(onClean).toHaveBeenCalledWith(['/home/u/Backup/2023/trip.mov', '/home/u/Desktop/trip.mov', '/home/u/old/a.txt'], 'permanent');

    cleaning({ done: 0, total: 3 });
    expect(screen.getByRole('progressbar', { name: 'Cleaning' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Auto-select copies' })).toBeNull();
    cleaning(null);
    expect(ticks()).toEqual([false, true, true, false, true]);
  });

  it('words one set, no set, and thousands of sets', () => {
    show(dupReport([{ bytesEach: 1024, paths: ['/x/a', '/y/a'] }], { root: '/x', scannedFiles: 1 }));
    expect(summary()).toBe('Scanned 1 files in /x. 1 duplicate set, 1.00 KB wasted.');

    const { onDropReport } = show(dupReport([], { root: '/tidy', scannedFiles: 2418 }));
    expect(screen.getAllByText((_, e) => e?.classList.contains('dup-summary') ?? false)[1].textContent).toBe(
      'Scanned 2,418 files in /tidy. No duplicates found.',
    );
    expect(screen.getByText('This folder is already tidy. 🎉')).toBeTruthy();
    const againButtons = screen.getAllByRole('button', { name: 'Scan another folder' });
    fireEvent.click(againButtons[againButtons.length - 1]);
    expect(onDropReport).toHaveBeenCalledTimes(1);
  });

  it('draws only the sets near view of a long report, and selects across all of them', () => {
    const groups = Array.from({ length: 1234 }, (_, i) => ({ bytesEach: 4096, paths: [`/p/${i}/a`, `/p/${i}/b`, `/p/${i}/c`] }));
    show(dupReport(groups, { scannedFiles: 3702 }));
    expect(summary()).toBe('Scanned 3,702 files in /home/u. 1,234 duplicate sets, 9.64 MB wasted.');
    const drawn = document.querySelectorAll('.dup-group').length;
    expect(drawn).toBeGreaterThan(3);
    expect(drawn).toBeLessThan(40);
    const list = document.querySelector('.dup-groups') as HTMLElement;
    // The list keeps the height of all sets: 66 px of frame and 30 px a copy each.
    expect(Number.parseFloat(list.style.paddingBottom) + (66 + 90) * drawn).toBe(1234 * 156);
    fireEvent.click(screen.getByRole('button', { name: 'Auto-select copies' }));
    expect(selectedNote()).toBe('Selected: 9.64 MB');
  });
});

describe('save space, keep every file', () => {
  const mergeButton = () => screen.getByRole('button', { name: 'Save space, keep every file' }) as HTMLButtonElement;
  const saveButton = () => screen.getByRole('button', { name: 'Save space' }) as HTMLButtonElement;
  const SETS = [
    { kept: '/home/u/Movies/trip.mov', copies: ['/home/u/Backup/2023/trip.mov', '/home/u/Desktop/trip.mov'] },
    { kept: '/home/u/a.txt', copies: ['/home/u/old/a.txt'] },
  ];
  const RESULT = {
    method: 'sharedBlocks',
    mergedCount: 2,
    changedCount: 1,
    failedCount: 0,
    sharedBytes: 192 * MiB,
    gainedBytes: 190 * MiB,
    freeBefore: 0,
    freeAfter: 0,
    failures: [{ path: '/home/u/old/a.txt', error: 'changed since the search' }],
    stopped: false,
  };

  it('asks which method the selection allows, merges with progress and shows the space really gained', async () => {
    const { fake } = show(REPORT);
    expect(mergeButton().disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Auto-select copies' }));
    fireEvent.click(mergeButton());
    expect(fake.last('mergeMethods').args).toEqual([SETS]);
    expect(saveButton().disabled).toBe(true);
    await act(async () => fake.last('mergeMethods').resolve([{ sharedBlocks: true, hardLinks: true, reason: '' }, { sharedBlocks: true, hardLinks: true, reason: '' }]));
    expect(screen.getByText('Shared blocks')).toBeTruthy();
    expect(screen.queryByText(HARD_LINK_WARNING)).toBeNull();
    fireEvent.click(saveButton());
    const call = fake.last('mergeDuplicates');
    expect(call.args.slice(0, 2)).toEqual([SETS, 'sharedBlocks']);
    act(() => (call.args[2] as (d: number, t: number) => void)(1, 3));
    expect(screen.getByRole('status').textContent).toBe('Merging 1 / 3');
    await act(async () => call.resolve(RESULT));
    expect(screen.getByRole('heading', { name: 'Space saved' })).toBeTruthy();
    expect(document.querySelector('.merge-gain')!.textContent).toBe('190 MB freed on disk, as the file system reports it.');
    expect(screen.getByText('1 copy had changed since the scan: left as it was.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Done' }));
    // Every path is still listed; none is selected any more.
    expect(ticks()).toEqual([false, false, false, false, false]);
  });

  it('offers hard links only behind a tick under a plain warning, and nothing where neither method applies', async () => {
    const { fake } = show(REPORT);
    fireEvent.click(screen.getByRole('button', { name: 'Auto-select copies' }));
    fireEvent.click(mergeButton());
    await act(async () => fake.last('mergeMethods').resolve([{ sharedBlocks: false, hardLinks: true, reason: '' }, { sharedBlocks: false, hardLinks: true, reason: '' }]));
    expect(screen.getByText(HARD_LINK_WARNING)).toBeTruthy();
    expect(saveButton().disabled).toBe(true);
    fireEvent.click(screen.getByRole('checkbox', { name: 'Use hard links' }));
    fireEvent.click(saveButton());
    expect(fake.last('mergeDuplicates').args[1]).toBe('hardLinks');

    const second = show(REPORT);
    fireEvent.click(screen.getAllByRole('button', { name: 'Auto-select copies' })[1]);
    fireEvent.click(screen.getAllByRole('button', { name: 'Save space, keep every file' })[1]);
    await act(async () =>
      second.fake.last('mergeMethods').resolve([
        { sharedBlocks: false, hardLinks: false, reason: 'different devices' },
        { sharedBlocks: false, hardLinks: false, reason: 'no cloning and no links on this file system' },
      ]),
    );
    expect(screen.getByText('Not available here: different devices; no cloning and no links on this file system.')).toBeTruthy();
    expect((screen.getAllByRole('button', { name: 'Save space' }).at(-1) as HTMLButtonElement).disabled).toBe(true);
    expect(second.fake.callsOf('mergeDuplicates')).toEqual([]);
  });
});
