import { fireEvent, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { DuplicateReport } from '../../bridge/records';
import { dupReport } from '../../testing/fakeBackend';
import { box, MiB, selectedNote, showFolderResults } from '../../testing/folderResults';
import { DuplicateResults } from './DuplicateResults';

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
