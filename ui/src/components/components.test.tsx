import { fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { HostSystemProvider } from '../bridge/HostSystemContext';
import type { CleanMode, CleanResult, HostSystem } from '../bridge/records';
import { BreakdownDonut } from './BreakdownDonut';
import { CheckBox } from './CheckBox';
import { CleanDialog } from './CleanDialog';
import { CleaningComplete } from './CleaningComplete';
import { donutGeometry } from './donutGeometry';
import { ScanLauncher } from './ScanLauncher';
import { Toggle } from './Toggle';

describe('CheckBox', () => {
  it.each([
    ['on', 'true', '✓'],
    ['mixed', 'mixed', '−'],
    ['off', 'false', ''],
  ] as const)('state %s is aria-checked %s and shows "%s"', (state, checked, glyph) => {
    render(<CheckBox state={state} onToggle={() => {}} label="Select Caches" />);
    const box = screen.getByRole('checkbox', { name: 'Select Caches' });
    expect(box.getAttribute('aria-checked')).toBe(checked);
    expect(box.textContent).toBe(glyph);
  });

  it('toggles without working the row it sits in', () => {
    const onToggle = vi.fn();
    const onRow = vi.fn();
    render(
      <div onClick={onRow}>
        <CheckBox state="off" onToggle={onToggle} label="Select a" />
      </div>,
    );
    fireEvent.click(screen.getByRole('checkbox'));
    expect(onToggle).toHaveBeenCalledTimes(1);
    expect(onRow).not.toHaveBeenCalled();
  });
});

describe('Toggle', () => {
  it('reports the opposite value, and while busy takes no click and says it is unavailable', () => {
    const onChange = vi.fn();
    const { rerender } = render(<Toggle on={false} onChange={onChange} label="Open at login" />);
    const sw = screen.getByRole('switch', { name: 'Open at login' });
    expect(sw.getAttribute('aria-checked')).toBe('false');
    fireEvent.click(sw);
    expect(onChange).toHaveBeenCalledWith(true);
    rerender(<Toggle on onChange={onChange} label="Open at login" busy />);
    expect(sw.getAttribute('aria-disabled')).toBe('true');
    fireEvent.click(sw);
    expect(onChange).toHaveBeenCalledTimes(1);
    expect(sw.className).toBe('toggle on busy');
  });
});

describe('CleanDialog', () => {
  it('offers both modes, starting at the default, and confirms the chosen one', () => {
    const onConfirm = vi.fn();
    render(<CleanDialog bytes={1536} count={2418} defaultMode="trash" onConfirm={onConfirm} onCancel={() => {}} />);
    expect(screen.getByRole('heading').textContent).toBe('Clean 1.50 KB?');
    expect(screen.getByText('2,418 items selected. Choose what happens to them:')).toBeTruthy();
    screen.getByRole('button', { name: 'Move to Trash or Recycle Bin' });
    expect(screen.getByRole('radio', { name: /^Move to Trash or Recycle Bin \(recommended\)/ }).getAttribute('aria-checked')).toBe('true');
    fireEvent.click(screen.getByRole('radio', { name: /^Delete permanently Frees space/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Delete permanently' }));
    expect(onConfirm).toHaveBeenCalledWith('permanent');
    expect(screen.getByRole('button', { name: 'Delete permanently' }).className).toBe('btn btn-danger');
  });

  it('offers the modes as a radio group of one Tab stop, moved by the arrow keys', () => {
    const onConfirm = vi.fn();
    render(<CleanDialog bytes={10} count={1} defaultMode="trash" onConfirm={onConfirm} onCancel={() => {}} />);
    const group = screen.getByRole('radiogroup', { name: 'What happens to them' });
    const [trash, permanent] = within(group).getAllByRole('radio');
    expect([trash.tabIndex, permanent.tabIndex, document.activeElement]).toEqual([0, -1, trash]);
    for (const [key, chosen] of [
      ['ArrowDown', permanent],
      ['ArrowDown', trash],
      ['ArrowUp', permanent],
      ['ArrowRight', trash],
      ['ArrowLeft', permanent],
    ] as const) {
      fireEvent.keyDown(document.activeElement!, { key });
      expect([key, document.activeElement, chosen.getAttribute('aria-checked'), chosen.tabIndex]).toEqual([key, chosen, 'true', 0]);
    }
    fireEvent.click(screen.getByRole('button', { name: 'Delete permanently' }));
    expect(onConfirm).toHaveBeenCalledWith('permanent');
  });

  it.each([
    ['linux', 'Move to Trash', 'Recoverable until you empty the Trash. Space is freed once emptied.'],
    ['windows', 'Move to Recycle Bin', 'Recoverable until you empty the Recycle Bin. Space is freed once emptied.'],
  ] as const)('on %s names the bin "%s"', (system, confirm, text) => {
    render(
      <HostSystemProvider value={system}>
        <CleanDialog bytes={10} count={1} onConfirm={() => {}} onCancel={() => {}} />
      </HostSystemProvider>,
    );
    expect(screen.getByRole('button', { name: confirm })).toBeTruthy();
    expect(screen.getByRole('radio', { name: `${confirm} (recommended) ${text}` })).toBeTruthy();
  });

  it('with the choice hidden shows "Continue" and confirms the default mode', () => {
    const onConfirm = vi.fn();
    render(
      <CleanDialog bytes={10} count={1} defaultMode="permanent" hideModeChoice title="Remove Foo?" subtitle="It goes." onConfirm={onConfirm} onCancel={() => {}} />,
    );
    expect(screen.queryByText('Delete permanently')).toBeNull();
    expect(screen.getByRole('heading').textContent).toBe('Remove Foo?');
    fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
    expect(onConfirm).toHaveBeenCalledWith('permanent');
  });

  it('cancels on Cancel and on the backdrop, not on a click inside', () => {
    const onCancel = vi.fn();
    render(<CleanDialog bytes={10} count={1} onConfirm={() => {}} onCancel={onCancel} />);
    expect(screen.getByText('1 item selected. Choose what happens to them:')).toBeTruthy();
    fireEvent.click(screen.getByRole('dialog'));
    expect(onCancel).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('dialog').parentElement!);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(onCancel).toHaveBeenCalledTimes(2);
  });
});

describe('a dialog holds the keyboard', () => {
  function Page() {
    const [open, setOpen] = useState(false);
    return (
      <>
        <button type="button" onClick={() => setOpen(true)}>
          Clean
        </button>
        <button type="button">Scan again</button>
        {open && <CleanDialog bytes={10} count={1} onConfirm={() => {}} onCancel={() => setOpen(false)} />}
      </>
    );
  }

  it('keeps Tab inside the open dialog, leaves the page behind inert, and gives the focus back on closing', async () => {
    const user = userEvent.setup();
    const { container } = render(<Page />);
    const opener = screen.getByRole('button', { name: 'Clean' });
    await user.click(opener);
    const dialog = screen.getByRole('dialog');
    expect(container.hasAttribute('inert')).toBe(true);
    // The mode choice is one stop, its chosen option; then Cancel and the confirm button.
    const stops = [within(dialog).getByRole('radio', { checked: true }), ...within(dialog).getAllByRole('button')];
    expect(document.activeElement).toBe(stops[0]);

    const seen: (Element | null)[] = [];
    for (let i = 0; i < stops.length; i += 1) {
      await user.tab();
      seen.push(document.activeElement);
    }
    // Round the dialog's three stops and back to the first; never to the page behind.
    expect(seen).toEqual([...stops.slice(1), stops[0]]);
    await user.tab({ shift: true });
    expect(document.activeElement).toBe(stops[stops.length - 1]);

    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(container.hasAttribute('inert')).toBe(false);
    expect(document.activeElement).toBe(opener);
  });
});

describe('donut geometry', () => {
  const C = 2 * Math.PI * 95;
  const cat = (id: string, totalBytes: number) => ({ id, name: id, totalBytes });

  it('draws a single non-empty category as a full ring without a gap', () => {
    const g = donutGeometry([cat('a', 0), cat('b', 500), cat('c', 0)], 210);
    expect(g.radius).toBe(95);
    expect(g.gap).toBe(0);
    expect(g.segments).toHaveLength(1);
    expect(g.segments[0]).toMatchObject({ id: 'b', offset: 0, colour: '#3E8FD0' });
    expect(g.segments[0].length).toBeCloseTo(C);
  });

  it('keeps a 1.5-unit sliver for a tiny category and walks the offsets', () => {
    const g = donutGeometry([cat('big', 1e12), cat('empty', 0), cat('tiny', 1), cat('half', 1e12)], 210);
    expect(g.gap).toBe(3);
    const [big, tiny, half] = g.segments;
    expect(big.length).toBeCloseTo(C / 2 - 3);
    expect(tiny).toMatchObject({ length: 1.5, colour: '#B8892A' });
    expect(tiny.offset).toBeCloseTo(C / 2);
    expect(half.offset).toBeCloseTo(C / 2);
    expect(half.colour).toBe('#A46FD6');
  });

  it('with all categories empty draws only the track and the centre text', () => {
    expect(donutGeometry([cat('a', 0), cat('b', 0)], 210).segments).toEqual([]);
    const { container } = render(<BreakdownDonut categories={[cat('a', 0), cat('b', 0)]} title="0 B" subtitle="found" />);
    expect(screen.getByRole('img', { name: 'Breakdown: 0 B' })).toBeTruthy();
    expect(container.querySelectorAll('circle')).toHaveLength(1);
    expect([...container.querySelectorAll('text')].map((t) => t.textContent)).toEqual(['0 B', 'found']);
  });
});

describe('CleaningComplete', () => {
  const onHome = vi.fn();
  const summary = (result: CleanResult, mode: CleanMode, system: HostSystem | null = null, total?: number) => (
    <HostSystemProvider value={system}>
      <CleaningComplete result={result} mode={mode} total={total} onHome={onHome} />
    </HostSystemProvider>
  );
  const figures = () => [...document.querySelectorAll('.equivalent b')].map((b) => b.textContent);

  it('words the summary by mode, system and failures', () => {
    const { rerender } = render(summary({ freedBytes: 5_242_880, deletedCount: 2, failedCount: 1 }, 'trash'));
    expect(screen.getByRole('heading', { name: 'Cleaning complete' })).toBeTruthy();
    expect(screen.getByText(/You've sent/).textContent).toBe("You've sent 5.00 MB to the Trash or Recycle Bin");
    expect(screen.getByText('Space is reclaimed once you empty the Trash or Recycle Bin.')).toBeTruthy();
    expect(screen.getByText("⚠ 1 item couldn't be removed (not moved to the Trash or Recycle Bin).")).toBeTruthy();
    expect(figures()).toEqual(['1 photo', '1 song']);

    // Each system's own name for its bin, never both.
    rerender(summary({ freedBytes: 5_242_880, deletedCount: 2, failedCount: 0 }, 'trash', 'linux'));
    expect(screen.getByText(/You've sent/).textContent).toBe("You've sent 5.00 MB to the Trash");
    expect(screen.getByText('Space is reclaimed once you empty the Trash.')).toBeTruthy();
    rerender(summary({ freedBytes: 5_242_880, deletedCount: 2, failedCount: 0 }, 'trash', 'windows'));
    expect(screen.getByText(/You've sent/).textContent).toBe("You've sent 5.00 MB to the Recycle Bin");

    rerender(summary({ freedBytes: 2_147_483_648, deletedCount: 9, failedCount: 0 }, 'permanent'));
    expect(screen.getByText(/You've freed/).textContent).toBe("You've freed 2.00 GB of space");
    expect(screen.queryByText(/Space is reclaimed/)).toBeNull();
    expect(screen.queryByText(/couldn't be removed/)).toBeNull();
    expect(figures()).toEqual(['410 photos', '33 min of video', '386 songs', '8 apps']);
    fireEvent.click(screen.getByRole('button', { name: 'Back to all tools' }));
    expect(onHome).toHaveBeenCalled();

    // Too little freed for any figure: no "space for" at all.
    rerender(summary({ freedBytes: 4096, deletedCount: 1, failedCount: 0 }, 'permanent'));
    expect(screen.queryByText("That's roughly space for:")).toBeNull();
  });

  it('shows a clean that removed nothing as a plain failure with the reason', () => {
    const { container } = render(summary({ freedBytes: 0, deletedCount: 0, failedCount: 2, outsideCount: 2 }, 'trash', 'linux'));
    expect(screen.getByRole('heading', { name: 'Nothing was removed' })).toBeTruthy();
    expect(screen.getByText("⚠ 2 items couldn't be removed (outside the folders this tool looked at).")).toBeTruthy();
    expect(screen.queryByRole('heading', { name: 'Cleaning complete' })).toBeNull();
    expect(container.querySelector('svg')).toBeNull();
    expect(screen.queryByText(/You've sent|Space is reclaimed|space for/)).toBeNull();
    expect(screen.getByRole('button', { name: 'Back to all tools' })).toBeTruthy();
  });

  it('says a clean was stopped, with what it removed before', () => {
    const { container, rerender } = render(
      summary({ freedBytes: 10_485_760, deletedCount: 3, failedCount: 0, stopped: true }, 'permanent', null, 8),
    );
    expect(screen.getByRole('heading', { name: 'Cleaning stopped' })).toBeTruthy();
    expect(container.querySelector('.complete-headline svg')).toBeNull();
    expect(screen.getByText(/You've freed/).textContent).toBe("You've freed 10.0 MB of space");
    expect(screen.getByText('It stopped after 3 of 8 items; the rest were left as they were.')).toBeTruthy();

    rerender(summary({ freedBytes: 0, deletedCount: 0, failedCount: 0, stopped: true }, 'trash', 'linux', 8));
    expect(screen.getByText('It stopped before anything was removed.')).toBeTruthy();
    expect(screen.queryByText(/You've sent|Space is reclaimed/)).toBeNull();
  });
});

describe('ScanLauncher', () => {
  const base = {
    title: 'Disk Cleaner',
    icon: 'cleaner',
    description: 'See how much.',
    statusLine: 'C:\\Temp\\a',
    actionLabel: 'Scan this device',
    onAction: () => {},
    onCancel: vi.fn(),
  };

  it('shows the action when idle, the percent and "Stop" while running, no number when indeterminate', () => {
    const { rerender } = render(<ScanLauncher {...base} progress={null} />);
    expect(screen.getByText('See how much.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Scan this device' })).toBeTruthy();

    rerender(<ScanLauncher {...base} progress={42} />);
    expect(screen.getByText('42%')).toBeTruthy();
    expect(screen.getByText('C:\\Temp\\a')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Stop' }));
    expect(base.onCancel).toHaveBeenCalled();

    rerender(<ScanLauncher {...base} progress="indeterminate" />);
    expect(screen.queryByText(/%$/)).toBeNull();
  });
});
