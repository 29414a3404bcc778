import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { App } from '../../App';
import { BackendProvider } from '../../bridge/BackendContext';
import { HostSystemProvider } from '../../bridge/HostSystemContext';
import type { Settings } from '../../bridge/records';
import { DEFAULT_SETTINGS, FakeBackend, installedApp } from '../../testing/fakeBackend';
import { SettingsScreen } from './SettingsScreen';

const settle = (call: { resolve(v: unknown): void }, value: unknown) => act(async () => call.resolve(value));
const fail = (call: { reject(v: unknown): void }, reason: unknown) => act(async () => call.reject(reason));

async function show(settings: Settings | null = DEFAULT_SETTINGS, supportAddress = '', fake = new FakeBackend()) {
  render(
    <BackendProvider value={fake.client}>
      <SettingsScreen />
    </BackendProvider>,
  );
  await settle(fake.last('supportAddress'), supportAddress);
  if (settings) await settle(fake.last('getSettings'), settings);
  return fake;
}

const group = (heading: string) => screen.getByRole('region', { name: heading });
const titles = (heading: string) => [...group(heading).querySelectorAll('.setting-title')].map((e) => e.textContent);
const sw = (label: string) => screen.getByRole('switch', { name: label });
const list = (label: string) => screen.getByRole('combobox', { name: label }) as HTMLSelectElement;
const options = (label: string) => [...list(label).options].map((o) => [o.value, o.textContent]);
const choose = (label: string, value: string) => fireEvent.change(list(label), { target: { value } });
const saved = () => screen.queryByText('Saved');

afterEach(() => {
  vi.useRealTimers();
});

describe('settings screen', () => {
  it('waits for the settings, then shows every section, its rows and the footnote', async () => {
    const fake = await show(null);
    expect(screen.getByText('Loading settings…')).toBeTruthy();
    await fail(fake.last('getSettings'), 'io error');
    expect(screen.getByText('Loading settings…')).toBeTruthy();

    await show();
    expect([...document.querySelectorAll('.settings-heading')].map((h) => h.textContent)).toEqual([
      'Scheduled Scans',
      'Behaviour',
      'Privacy',
      'Updates',
      'Help',
      'Remove Dustwick',
    ]);
    expect(titles('Scheduled Scans')).toEqual(['Run scheduled scans']);
    expect(titles('Behaviour')).toEqual(['Open at login', 'Keep running when the window closes', 'Default when cleaning']);
    expect(titles('Updates')).toEqual(['Check for updates automatically', 'Check now']);
    expect(screen.getAllByRole('switch').map((s) => [s.getAttribute('aria-label'), s.getAttribute('aria-checked')])).toEqual([
      ['Scheduled scans', 'false'],
      ['Open at login', 'false'],
      ['Keep running when the window closes', 'true'],
      ['Send anonymous usage statistics', 'true'],
      ['Check for updates automatically', 'true'],
    ]);
    expect(options('Default when cleaning')).toEqual([
      ['trash', 'Move to Trash or Recycle Bin'],
      ['permanent', 'Delete permanently'],
    ]);
    expect(screen.getByText('Dustwick scans this device locally. File names, paths and contents are never uploaded.')).toBeTruthy();
  });

  // The login item and the tray are the desktop program's; in a browser the switches would do nothing.
  it('in a browser, says the window-only settings do not apply instead of offering them', async () => {
    await show(DEFAULT_SETTINGS, '', new FakeBackend('page'));
    expect(titles('Behaviour')).toEqual(['Default when cleaning']);
    expect(screen.queryByRole('switch', { name: 'Open at login' })).toBeNull();
    expect(screen.queryByRole('switch', { name: 'Keep running when the window closes' })).toBeNull();
    expect(group('Behaviour').querySelector('.desktop-only-note')!.textContent).toMatch(/^Opening at login and running on .* so they do not apply here\.$/);
  });

  it.each([
    ['linux', 'Move to Trash', 'anything already in the Trash stays there.'],
    ['windows', 'Move to Recycle Bin', 'anything already in the Recycle Bin stays there.'],
  ] as const)('on %s offers "%s" and speaks of the tray only as the system tray', async (system, mode, removal) => {
    const fake = new FakeBackend();
    render(
      <HostSystemProvider value={system}>
        <BackendProvider value={fake.client}>
          <SettingsScreen />
        </BackendProvider>
      </HostSystemProvider>,
    );
    await settle(fake.last('supportAddress'), '');
    await settle(fake.last('getSettings'), DEFAULT_SETTINGS);
    expect(options('Default when cleaning')[0]).toEqual(['trash', mode]);
    expect(group('Remove Dustwick').textContent).toContain(removal);
    const descriptions = [...group('Behaviour').querySelectorAll('.setting-desc')].map((d) => d.textContent);
    expect(descriptions.slice(0, 2)).toEqual([
      'Start quietly in the system tray when you log in.',
      'Closing the window hides it to the system tray instead of quitting.',
    ]);
  });

  it('shows the schedule rows only while scheduled scans are on, with the stored values', async () => {
    const fake = await show({ ...DEFAULT_SETTINGS, intervalHours: 720, thresholdBytes: 536870912 });
    expect(screen.queryByRole('combobox', { name: 'How often' })).toBeNull();
    fireEvent.click(sw('Scheduled scans'));
    expect(titles('Scheduled Scans')).toEqual(['Run scheduled scans', 'How often', 'Only tell me above']);
    expect(list('How often').value).toBe('720');
    expect(options('How often').map(([, label]) => label)).toEqual(['Every day', 'Every week', 'Every month']);
    // 0.5 GiB is offered as "500 MB" and described in the size format as 512 MB.
    expect(list('Only tell me above').selectedOptions[0].textContent).toBe('500 MB');
    expect(screen.getByText('Currently 512 MB')).toBeTruthy();
    expect(fake.last('saveSettings').args[0]).toEqual({ ...DEFAULT_SETTINGS, scheduleEnabled: true, intervalHours: 720, thresholdBytes: 536870912 });
  });

  it('offers a stored value that is none of the choices as it is', async () => {
    await show({ ...DEFAULT_SETTINGS, scheduleEnabled: true, intervalHours: 6, thresholdBytes: 3221225472, defaultCleanMode: 'shred' });
    expect(list('How often').selectedOptions[0].textContent).toBe('Every 6 hours');
    expect(list('Only tell me above').selectedOptions[0].textContent).toBe('3.00 GB');
    expect(screen.getByText('Currently 3.00 GB')).toBeTruthy();
    expect(list('Default when cleaning').value).toBe('shred');
  });

  it('saves the whole record at every change, one save after the other, and flashes "Saved"', async () => {
    vi.useFakeTimers();
    const fake = await show({ ...DEFAULT_SETTINGS, scheduleEnabled: true, extra: 'kept' } as Settings);
    choose('How often', '720');
    fireEvent.click(sw('Open at login'));
    // The second change waits for the first save, and carries both changes.
    expect(fake.callsOf('saveSettings')).toHaveLength(1);
    const first = fake.last('saveSettings');
    expect(first.args[0]).toEqual({ ...DEFAULT_SETTINGS, scheduleEnabled: true, intervalHours: 720, extra: 'kept' });
    expect(typeof (first.args[0] as Settings).intervalHours).toBe('number');
    expect(sw('Open at login').getAttribute('aria-checked')).toBe('true');
    expect(saved()).toBeNull();

    await settle(first, null);
    expect(saved()).toBeTruthy();
    const second = fake.last('saveSettings');
    expect(second).not.toBe(first);
    expect(second.args[0]).toEqual({ ...DEFAULT_SETTINGS, scheduleEnabled: true, intervalHours: 720, launchAtLogin: true, extra: 'kept' });

    act(() => vi.advanceTimersByTime(1000));
    await settle(second, null);
    act(() => vi.advanceTimersByTime(1499));
    expect(saved()).toBeTruthy();
    act(() => vi.advanceTimersByTime(1));
    expect(saved()).toBeNull();

    // A failed save says nothing and keeps the new value on show; the next change builds on it.
    choose('Default when cleaning', 'permanent');
    await fail(fake.last('saveSettings'), 'io error');
    expect(saved()).toBeNull();
    expect(list('Default when cleaning').value).toBe('permanent');
    fireEvent.click(sw('Send anonymous usage statistics'));
    await act(async () => {});
    expect(fake.last('saveSettings').args[0]).toMatchObject({ defaultCleanMode: 'permanent', telemetryEnabled: false, launchAtLogin: true });
  });

  it('ends the help text before "write to us" without a support address, and opens the help page', async () => {
    const fake = await show();
    const help = group('Help').querySelector('.setting-desc')!;
    expect(help.textContent).toBe('Common questions about each tool, what gets cleaned and what never does.');
    fireEvent.click(screen.getByRole('button', { name: 'Open help' }));
    expect(fake.last('openSitePage').args).toEqual(['/help']);
    await fail(fake.last('openSitePage'), 'Operation not supported');
    expect(within(group('Help')).getByRole('alert').textContent).toBe('Operation not supported');
  });

  it('names the support address when the build has one', async () => {
    await show(DEFAULT_SETTINGS, 'help@dustwick.example');
    expect(group('Help').querySelector('.setting-desc')!.textContent).toBe(
      'Common questions about each tool, what gets cleaned and what never does. If the answer is not there, write to us at help@dustwick.example.',
    );
  });

  it('undoes everything after a confirmation and says what it put back', async () => {
    const fake = await show();
    const removal = () => group('Remove Dustwick');
    const remove = () => within(removal()).getByRole('button', { name: 'Remove' }) as HTMLButtonElement;
    fireEvent.click(remove());
    expect(removal().textContent).toContain('This cannot be undone from inside the app, though nothing it does is destructive');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('button', { name: 'Yes, remove it' })).toBeNull();
    expect(document.activeElement).toBe(remove());

    const hint = 'Quit Dustwick, then remove it with your software center or package manager.';
    const cases: [unknown, string][] = [
      [{ restoredStartupItems: ['A', 'B'], settingsRemoved: true, finishHint: hint }, `Put back 2 startup items: A, B. Settings removed. ${hint}`],
      [{ restoredStartupItems: ['Notes'], settingsRemoved: true, finishHint: hint }, `Put back 1 startup item: Notes. Settings removed. ${hint}`],
      [{ restoredStartupItems: [], settingsRemoved: false, finishHint: hint }, `There were no startup items to put back. Some settings could not be removed. ${hint}`],
    ];
    for (const [summary, text] of cases) {
      fireEvent.click(remove());
      fireEvent.click(screen.getByRole('button', { name: 'Yes, remove it' }));
      expect(screen.getByText('Putting things back…')).toBeTruthy();
      expect(remove().disabled).toBe(true);
      await settle(fake.last('prepareUninstall'), summary);
      expect(removal().querySelector('.removal-note')!.textContent).toBe(text);
      // The line that said "Putting things back…" kept the focus and now holds the result.
      expect(document.activeElement).toBe(screen.getByRole('status'));
      expect(remove().disabled).toBe(false);
    }

    fireEvent.click(remove());
    fireEvent.click(screen.getByRole('button', { name: 'Yes, remove it' }));
    await fail(fake.last('prepareUninstall'), 'Command prepare_uninstall not found');
    expect(removal().querySelector('.removal-note')!.textContent).toBe('That did not finish: Command prepare_uninstall not found');
  });

  it('hands every saved record to the frame, so a new default clean mode applies at once', async () => {
    const fake = new FakeBackend();
    render(
      <BackendProvider value={fake.client}>
        <App />
      </BackendProvider>,
    );
    await settle(fake.last('getSettings'), { ...DEFAULT_SETTINGS, autoCheckUpdates: false });
    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    await settle(fake.last('getSettings'), { ...DEFAULT_SETTINGS, autoCheckUpdates: false });
    choose('Default when cleaning', 'permanent');
    await settle(fake.last('saveSettings'), null);

    fireEvent.click(screen.getByRole('button', { name: 'App Uninstaller' }));
    await settle(fake.last('listApps'), { apps: [installedApp('tool', { appBytes: 1 })], supported: true, note: '' });
    fireEvent.click(screen.getByRole('button', { name: 'Remove tool' }));
    expect(screen.getByRole('button', { name: 'Delete permanently' }).className).toContain('btn-danger');
  });
});
