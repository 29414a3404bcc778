import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { App } from '../../App';
import { createBackend } from '../../bridge/backend';
import { BackendProvider } from '../../bridge/BackendContext';
import type { DownloadEvent, Transport, UpdateOffer } from '../../bridge/transport';
import { DEFAULT_SETTINGS, FakeBackend } from '../../testing/fakeBackend';
import { UpdateRow } from './UpdateRow';
import { updateRowView, type UpdateState } from './updateRow';

describe('update row texts', () => {
  const states: [UpdateState, boolean | null, string, string, string, string][] = [
    [{ kind: 'idle' }, null, 'Check now', 'Look for a newer version straight away.', 'secondary Check now', 'check'],
    [{ kind: 'checking' }, true, 'Check now', 'Look for a newer version straight away.', 'secondary Checking… disabled', 'check'],
    [{ kind: 'available', version: '0.2.0', notes: 'Faster scans.' }, true, 'Version 0.2.0 is available', 'Faster scans.', 'primary Update', 'install'],
    // Until the answer arrives the row assumes an install in place.
    [{ kind: 'available', version: '0.2.0', notes: '' }, null, 'Version 0.2.0 is available', 'Choose Update to download and install it.', 'primary Update', 'install'],
    [
      { kind: 'available', version: '0.2.0', notes: 'Faster scans.' },
      false,
      'Version 0.2.0 is available',
      'This copy was installed from a package, so it updates from the download page rather than from here.',
      'primary Open download page',
      'install',
    ],
    [{ kind: 'current' }, true, 'You are up to date', 'No newer version is available.', 'secondary Check now', 'check'],
    [{ kind: 'downloading', percent: 37 }, true, 'Downloading… 37%', 'Dustwick will restart once it has installed.', 'secondary Check now disabled', 'check'],
    [{ kind: 'ready' }, true, 'Installed', 'Restarting into the new version.', 'secondary Check now', 'check'],
    [{ kind: 'error', message: 'no network' }, true, 'Could not check for updates', 'no network', 'secondary Check now', 'check'],
  ];
  it.each(states)('%o (in place: %s)', (state, inPlace, title, description, button, action) => {
    const view = updateRowView(state, inPlace);
    const b = view.button;
    expect([view.title, view.description, `${b.kind} ${b.label}${b.disabled ? ' disabled' : ''}`, b.action]).toEqual([
      title,
      description,
      button,
      action,
    ]);
  });
});

/** The real page client over a transport whose updater the test plays by hand. */
function updaterTransport() {
  const calls: { command: string; resolve(v: unknown): void; reject(e: unknown): void }[] = [];
  const updater = {
    offer: null as UpdateOffer | null,
    checkFailure: null as string | null,
    report: (_e: DownloadEvent) => {},
    finish: () => {},
    fail: (_e: unknown) => {},
    restarted: 0,
  };
  const transport: Transport = {
    call: (command) => new Promise((resolve, reject) => calls.push({ command, resolve, reject })),
    listen: () => () => {},
    listenDrops: () => () => {},
    dropsCarryPaths: true,
    desktopProgram: true,
    shell: {
      checkUpdate: async () => {
        if (updater.checkFailure) throw updater.checkFailure;
        return updater.offer;
      },
      downloadAndInstall: (_version, onEvent) =>
        new Promise<void>((resolve, reject) => {
          updater.report = onEvent;
          updater.finish = resolve;
          updater.fail = reject;
        }),
      restart: async () => {
        updater.restarted += 1;
      },
    },
  };
  const answer = (command: string, value: unknown) =>
    act(async () => {
      const call = calls.find((c) => c.command === command);
      calls.splice(calls.indexOf(call!), 1);
      call!.resolve(value);
    });
  render(<UpdateRow backend={createBackend(transport)} />);
  return { updater, calls, answer };
}

const OFFER: UpdateOffer = { version: '0.2.0', currentVersion: '0.1.8', date: null, body: '' };
const title = () => document.querySelector('.setting-title')!.textContent;
const description = () => document.querySelector('.setting-desc')!.textContent;
const press = (name: string) => act(async () => fireEvent.click(screen.getByRole('button', { name })));

describe('update row', () => {
  it('downloads without a length at 0 %, then 50 % until finished, and restarts', async () => {
    const { updater, answer } = updaterTransport();
    await answer('can_self_update', true);
    updater.offer = OFFER;
    await press('Check now');
    expect(title()).toBe('Version 0.2.0 is available');

    await press('Update');
    await answer('can_self_update', true);
    expect(title()).toBe('Downloading… 0%');
    expect((screen.getByRole('button', { name: 'Check now' }) as HTMLButtonElement).disabled).toBe(true);
    act(() => updater.report({ event: 'Started', contentLength: null }));
    expect(title()).toBe('Downloading… 0%');
    const seen = new Set<string>();
    for (let i = 0; i < 5; i += 1) {
      act(() => updater.report({ event: 'Progress', chunkLength: 1 << 20 }));
      seen.add(title()!);
    }
    expect([...seen]).toEqual(['Downloading… 50%']);
    act(() => updater.report({ event: 'Finished' }));
    await act(async () => updater.finish());
    expect(title()).toBe('Installed');
    expect(updater.restarted).toBe(1);
  });

  it('with a known length never shows 100 % before the download has finished', async () => {
    const { updater, answer } = updaterTransport();
    await answer('can_self_update', true);
    updater.offer = OFFER;
    await press('Check now');
    await press('Update');
    await answer('can_self_update', true);
    act(() => updater.report({ event: 'Started', contentLength: 1000 }));
    const shown: string[] = [];
    for (const piece of [400, 595, 4, 1]) {
      act(() => updater.report({ event: 'Progress', chunkLength: piece }));
      shown.push(title()!);
    }
    expect(shown).toEqual(['Downloading… 40%', 'Downloading… 99%', 'Downloading… 99%', 'Downloading… 99%']);
    act(() => updater.report({ event: 'Finished' }));
    expect(title()).toBe('Downloading… 100%');
  });

  it('shows a failed check or install with its message, and checks again from there', async () => {
    const { updater, answer } = updaterTransport();
    await answer('can_self_update', true);
    updater.checkFailure = 'the platform `linux-x86_64` was not found in the response `platforms` object';
    await press('Check now');
    expect(title()).toBe('Could not check for updates');
    expect(description()).toBe(updater.checkFailure);

    updater.checkFailure = null;
    await press('Check now');
    expect(title()).toBe('You are up to date');

    updater.offer = OFFER;
    await press('Check now');
    await press('Update');
    await answer('can_self_update', true);
    await act(async () => updater.fail('The signature verification failed'));
    expect(title()).toBe('Could not check for updates');
    expect(description()).toBe('The signature verification failed');
    expect(updater.restarted).toBe(0);
  });

  it('sends a copy that cannot install in place to the download page and stays as it was', async () => {
    const { updater, calls, answer } = updaterTransport();
    await answer('can_self_update', false);
    updater.offer = OFFER;
    await press('Check now');
    expect(description()).toBe('This copy was installed from a package, so it updates from the download page rather than from here.');
    await press('Open download page');
    await answer('can_self_update', false);
    expect(calls.map((c) => c.command)).toEqual(['open_site_page']);
    await answer('open_site_page', null);
    expect(title()).toBe('Version 0.2.0 is available');
    expect(screen.getByRole('button', { name: 'Open download page' })).toBeTruthy();
  });
});

describe('automatic checks and the update row', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it('stay silent: a failed automatic check leaves the row untouched, a found update only shows the bar', async () => {
    vi.useFakeTimers();
    const fake = new FakeBackend();
    render(
      <BackendProvider value={fake.client}>
        <App />
      </BackendProvider>,
    );
    const settle = (call: { resolve(v: unknown): void }, value: unknown) => act(async () => call.resolve(value));
    await settle(fake.last('getSettings'), DEFAULT_SETTINGS);
    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    await settle(fake.last('getSettings'), DEFAULT_SETTINGS);

    act(() => vi.advanceTimersByTime(4000));
    await act(async () => fake.last('checkForUpdate').reject('no network'));
    expect(screen.queryByText('Could not check for updates')).toBeNull();
    expect(screen.queryByText('no network')).toBeNull();

    act(() => window.dispatchEvent(new Event('online')));
    await settle(fake.last('checkForUpdate'), { version: '0.2.0', notes: '' });
    expect(screen.getByRole('status').textContent).toContain('Version 0.2.0 of Dustwick is available.');
    const updates = screen.getByRole('region', { name: 'Updates' });
    expect(updates.textContent).not.toContain('Version 0.2.0 is available');
    expect(updates.textContent).toContain('Look for a newer version straight away.');
  });
});
