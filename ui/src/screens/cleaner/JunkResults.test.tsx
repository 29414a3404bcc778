import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { CleanMode, JunkReport } from '../../bridge/records';
import type { CleanProgress } from '../../frame/useCleanRuns';
import { category, entry, junkReport } from '../../testing/fakeBackend';
import { JunkResults } from './JunkResults';

function show(report: JunkReport, defaultMode: CleanMode = 'trash') {
  const onClean = vi.fn();
  const onRescan = vi.fn();
  const view = (cleaning: CleanProgress | null) => (
    <JunkResults report={report} defaultMode={defaultMode} cleaning={cleaning} onClean={onClean} onRescan={onRescan} />
  );
  const { rerender } = render(view(null));
  // The frame runs the clean; the test plays its progress.
  const setCleaning = (cleaning: CleanProgress | null) => rerender(view(cleaning));
  return { onClean, onRescan, setCleaning };
}

const box = (name: string) => screen.getByRole('checkbox', { name: `Select ${name}` });
const checked = (name: string) => box(name).getAttribute('aria-checked');
const cleanButton = () => screen.getByRole('button', { name: 'Clean' }) as HTMLButtonElement;
const selectedNote = () => screen.getByText('Selected:').textContent;

describe('junk results', () => {
  it('a default-selected category of 5,000 entries starts on, draws 200 rows and cleans all 5,000', async () => {
    const many = Array.from({ length: 5000 }, (_, i) => entry(`C:\\Cache\\f${i}`, 10));
    const { onClean, setCleaning } = show(junkReport([category('Caches', many, { defaultSelected: true }), category('Temp', [entry('C:\\Temp\\t', 7)])]));

    expect(checked('Caches')).toBe('true');
    expect(checked('Temp')).toBe('false');
    expect(selectedNote()).toBe('Selected: 48.8 KB');
    expect(screen.queryAllByRole('checkbox')).toHaveLength(2);

    fireEvent.click(screen.getByRole('button', { name: 'Caches' }));
    // Counted by selector: role queries over hundreds of rows are slow in jsdom.
    const rows = document.querySelectorAll('.cat-entries .entry-row');
    expect(rows).toHaveLength(200);
    expect(rows[199].getAttribute('title')).toBe('C:\\Cache\\f199');
    expect(screen.getByText('…and 4,800 more (still included when the category is selected)')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Caches' }));

    fireEvent.click(cleanButton());
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByText('5,000 items selected. Choose what happens to them:')).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Move to Trash or Recycle Bin' }));
    expect(screen.queryByRole('dialog')).toBeNull();

    expect(onClean).toHaveBeenCalledTimes(1);
    const [paths, mode] = onClean.mock.calls[0] as [string[], CleanMode];
    expect(paths).toHaveLength(5000);
    expect(new Set(paths)).toEqual(new Set(many.map((e) => e.path)));
    expect(mode).toBe('trash');

    // While the clean runs the bar shows its progress in place of the controls.
    setCleaning({ done: 2500, total: 5000 });
    const bar = screen.getByRole('progressbar', { name: 'Cleaning' });
    expect(bar.getAttribute('aria-valuenow')).toBe('2500');
    expect((bar.querySelector('.clean-progress-fill') as HTMLElement).style.width).toBe('50%');
    expect(screen.queryByRole('button', { name: 'Clean' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Scan again' })).toBeNull();
  }, 20_000);

  it('a category not selected by default goes off → mixed → on → off', () => {
    show(junkReport([category('Logs', [entry('/l/a', 1024), entry('/l/b', 2048)])]));
    expect(checked('Logs')).toBe('false');
    fireEvent.click(screen.getByRole('button', { name: 'Logs' }));
    fireEvent.click(box('a'));
    expect(checked('Logs')).toBe('mixed');
    expect(selectedNote()).toBe('Selected: 1.00 KB');
    fireEvent.click(box('Logs'));
    expect([checked('Logs'), checked('a'), checked('b')]).toEqual(['true', 'true', 'true']);
    expect(selectedNote()).toBe('Selected: 3.00 KB');
    fireEvent.click(box('Logs'));
    expect([checked('Logs'), checked('a'), checked('b')]).toEqual(['false', 'false', 'false']);
  });

  it('with nothing selected shows 0 B and a disabled Clean; an empty category cannot be turned on', () => {
    show(junkReport([category('Downloads', [])]));
    expect(selectedNote()).toBe('Selected: 0 B');
    expect(cleanButton().disabled).toBe(true);
    fireEvent.click(box('Downloads'));
    expect(checked('Downloads')).toBe('false');
    fireEvent.click(screen.getByRole('button', { name: 'Downloads' }));
    expect(screen.getByText('Nothing found in this category.')).toBeTruthy();
  });

  it('opens a category from its header but not from its box', () => {
    show(junkReport([category('Caches', [entry('/c/x', 5)])]));
    const expander = screen.getByRole('button', { name: 'Caches' });
    fireEvent.click(box('Caches'));
    expect(expander.getAttribute('aria-expanded')).toBe('false');
    fireEvent.click(screen.getByText('Caches', { selector: '.cat-name' }));
    expect(expander.getAttribute('aria-expanded')).toBe('true');
    fireEvent.click(expander);
    expect(expander.getAttribute('aria-expanded')).toBe('false');
  });

  it('words folder rows and the locked-files warning', () => {
    show(
      junkReport([
        category('One', [entry('/o/dir', 1536, { isDir: true, files: 1 }), entry('/o/f.log', 1024)], { lockedCount: 1 }),
        category('Many', [entry('/m/dir', 10, { isDir: true, files: 2418 })], { lockedCount: 2418 }),
      ]),
    );
    fireEvent.click(screen.getByRole('button', { name: 'One' }));
    fireEvent.click(screen.getByRole('button', { name: 'Many' }));
    expect(screen.getByText('1 files · 1.50 KB')).toBeTruthy();
    expect(screen.getByText('1.00 KB', { selector: '.entry-size' })).toBeTruthy();
    expect(screen.getByText('2,418 files · 10 B')).toBeTruthy();
    expect(screen.getByText('⚠ 1 file cannot be deleted')).toBeTruthy();
    expect(screen.getByText('⚠ 2,418 files cannot be deleted')).toBeTruthy();
  });

  it('a failed clean brings back the same results and selection, without a message', () => {
    const { onClean, setCleaning } = show(junkReport([category('Logs', [entry('/l/a', 1024), entry('/l/b', 2048)])]), 'permanent');
    fireEvent.click(screen.getByRole('button', { name: 'Logs' }));
    fireEvent.click(box('b'));
    fireEvent.click(cleanButton());
    fireEvent.click(screen.getByRole('button', { name: 'Delete permanently' }));
    expect(onClean).toHaveBeenCalledWith(['/l/b'], 'permanent');

    setCleaning({ done: 0, total: 1 });
    setCleaning(null);
    expect(screen.queryByRole('progressbar')).toBeNull();
    expect([checked('a'), checked('b'), checked('Logs')]).toEqual(['false', 'true', 'mixed']);
    expect(selectedNote()).toBe('Selected: 2.00 KB');
  });

  it('cancelling the dialog changes nothing', () => {
    const { onClean } = show(junkReport([category('Logs', [entry('/l/a', 1024)], { defaultSelected: true })]));
    fireEvent.click(cleanButton());
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(onClean).not.toHaveBeenCalled();
    expect(checked('Logs')).toBe('true');
  });
});
