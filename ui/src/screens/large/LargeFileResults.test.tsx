import { fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { LargeFilesReport } from '../../bridge/records';
import { largeFile, largeReport } from '../../testing/fakeBackend';
import { box, MiB, selectedNote, showFolderResults } from '../../testing/folderResults';
import { LargeFileResults } from './LargeFileResults';

const show = (report: LargeFilesReport) => showFolderResults(LargeFileResults, report, 'trash');
const chip = (text: string | RegExp) => screen.getByRole('button', { name: text });
const rowNames = () => [...document.querySelectorAll('.file-row .file-name')].map((e) => e.textContent);

const REPORT = largeReport(
  [
    largeFile('/home/u/Videos/holiday.mkv', 900 * MiB, { kind: 'Video', modifiedDaysAgo: 180 }),
    largeFile('/home/u/vm/disk.qcow2', 600 * MiB, { kind: 'Installer or disk image', modifiedDaysAgo: 179 }),
    largeFile('/home/u/Videos/clip.mp4', 300 * MiB, { kind: 'Video', modifiedDaysAgo: null }),
    largeFile('/home/u/photos.zip', 200 * MiB, { kind: 'Archive', modifiedDaysAgo: 800 }),
    largeFile('/home/u/scan.pdf', 60 * MiB, { kind: 'Document', modifiedDaysAgo: 2 }),
  ],
  { root: '/home/u', scannedFiles: 24180 },
);

describe('large-files results', () => {
  it('sums up the report and draws one row per file with its folder, kind, age and size', () => {
    show(REPORT);
    expect(document.querySelector('.dup-summary')!.textContent).toBe(
      'Looked at 24,180 files in /home/u. The 5 biggest add up to 2.01 GB.',
    );
    expect([...document.querySelectorAll('.chip')].map((c) => c.textContent)).toEqual([
      'All (5)',
      'Untouched 6+ months',
      'Video',
      'Archives & images',
    ]);
    const first = document.querySelector('.file-row')!;
    expect(first.getAttribute('title')).toBe('/home/u/Videos/holiday.mkv');
    expect([...first.children].slice(1).map((c) => c.textContent)).toEqual([
      'holiday.mkv/home/u/Videos',
      'Video',
      '6 months ago',
      '900 MB',
    ]);
    expect(within(document.querySelectorAll('.file-row')[2] as HTMLElement).getByText('unknown')).toBeTruthy();
    expect(selectedNote()).toBe('Selected: 0 B');
    expect((screen.getByRole('button', { name: 'Clean' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('counts 1,200 listed files without grouping in the chip and the summary, grouping only the files looked at', () => {
    const files = Array.from({ length: 1200 }, (_, i) => largeFile(`/big/f${i}.bin`, 60 * MiB));
    show(largeReport(files, { root: '/big', scannedFiles: 1_234_567 }));
    expect(chip('All (1200)')).toBeTruthy();
    expect(document.querySelector('.dup-summary')!.textContent).toBe(
      'Looked at 1,234,567 files in /big. The 1200 biggest add up to 70.3 GB.',
    );
    // Only the rows near view are drawn; the table keeps the height of all 1,200, 62 px each.
    const drawn = document.querySelectorAll('.file-row').length;
    expect(drawn).toBeGreaterThan(10);
    expect(drawn).toBeLessThan(60);
    const table = document.querySelector('.file-table') as HTMLElement;
    expect(Number.parseFloat(table.style.paddingBottom) + 62 * drawn).toBe(1200 * 62);
    fireEvent.click(screen.getByRole('button', { name: 'Select all shown' }));
    expect(selectedNote()).toBe('Selected: 70.3 GB');
  });

  it('filters by age and kind; an empty filter keeps the bar and its selected amount', () => {
    show(REPORT);
    fireEvent.click(chip('Untouched 6+ months'));
    expect(rowNames()).toEqual(['holiday.mkv', 'photos.zip']);
    fireEvent.click(chip('Archives & images'));
    expect(rowNames()).toEqual(['disk.qcow2', 'photos.zip']);
    fireEvent.click(box('disk.qcow2'));

    show(largeReport([largeFile('/x/notes.pdf', 60 * MiB, { kind: 'Document' })]));
    const [, second] = screen.getAllByRole('button', { name: 'Video' });
    fireEvent.click(second);
    expect(screen.getByText('Nothing matches that filter.')).toBeTruthy();
    expect(screen.getAllByText('Selected:')).toHaveLength(2);
  });

  it('"Select all shown" under Video, then All: only the videos are ticked and summed', () => {
    show(REPORT);
    fireEvent.click(box('scan.pdf'));
    fireEvent.click(chip('Video'));
    fireEvent.click(screen.getByRole('button', { name: 'Select all shown' }));
    fireEvent.click(chip('All (5)'));
    expect(screen.getAllByRole('checkbox').map((b) => b.getAttribute('aria-checked'))).toEqual(['true', 'false', 'true', 'false', 'false']);
    expect(selectedNote()).toBe('Selected: 1.17 GB');
  });

  it("cleans every selected file, shown or not, in report order; the frame's clean shows its progress, a failed one the same table", () => {
    const { onClean, cleaning } = show(REPORT);
    fireEvent.click(box('scan.pdf'));
    fireEvent.click(chip('Video'));
    fireEvent.click(box('clip.mp4'));
    expect(selectedNote()).toBe('Selected: 360 MB');

    fireEvent.click(screen.getByRole('button', { name: 'Clean' }));
    expect(screen.getByText('2 items selected. Choose what happens to them:')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Move to Trash or Recycle Bin' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(onClean).toHaveBeenCalledWith(['/home/u/Videos/clip.mp4', '/home/u/scan.pdf'], 'trash');

    cleaning({ done: 1, total: 2 });
    const bar = screen.getByRole('progressbar', { name: 'Cleaning' });
    expect((bar.querySelector('.clean-progress-fill') as HTMLElement).style.width).toBe('50%');
    expect(screen.queryByRole('button', { name: 'Scan another folder' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Clean' })).toBeNull();

    cleaning(null);
    expect(selectedNote()).toBe('Selected: 360 MB');
    expect(rowNames()).toEqual(['holiday.mkv', 'clip.mp4']);
  });

  it('"Scan another folder" drops the report', () => {
    const { onDropReport } = show(REPORT);
    fireEvent.click(screen.getByRole('button', { name: 'Scan another folder' }));
    expect(onDropReport).toHaveBeenCalledTimes(1);
  });
});
