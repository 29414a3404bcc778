import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { App } from '../../App';
import { BackendProvider } from '../../bridge/BackendContext';
import type { AppsListing } from '../../bridge/records';
import { DEFAULT_SETTINGS, FakeBackend, installedApp as app } from '../../testing/fakeBackend';

const settle = (call: { resolve(v: unknown): void }, value: unknown) => act(async () => call.resolve(value));
const fail = (call: { reject(v: unknown): void }, reason: unknown) => act(async () => call.reject(reason));

/** The whole page, opened at the App Uninstaller (the frame runs its cleans). */
async function openApps(listing: AppsListing | null, settings = DEFAULT_SETTINGS) {
  const fake = new FakeBackend();
  render(
    <BackendProvider value={fake.client}>
      <App />
    </BackendProvider>,
  );
  await settle(fake.last('getSettings'), settings);
  fireEvent.click(screen.getByRole('button', { name: 'App Uninstaller' }));
  if (listing) await settle(fake.last('listApps'), listing);
  return fake;
}

const names = () => [...document.querySelectorAll('.app-name')].map((e) => e.textContent);
/** What the screen shows, part by part: an error leaves only the title and itself. */
const shown = () => [...document.querySelector('.apps-screen')!.children].map((e) => e.textContent);
const listing = (apps: AppsListing['apps']): AppsListing => ({ apps, supported: true, note: 'Flatpak applications are removed with Flatpak.' });

const ATLAS = app('org.atlas.Maps', {
  name: 'Atlas',
  version: '4.2',
  appBytes: 300 * 1024 * 1024,
  leftoverBytes: 12 * 1024 * 1024,
  modifiedDaysAgo: 12,
  uninstallCommand: 'flatpak uninstall --user -y app/org.atlas.Maps/x86_64/stable',
  leftovers: [{ path: '/home/u/.var/app/org.atlas.Maps', bytes: 12 * 1024 * 1024 }],
});
const SKETCH = app('/home/u/Applications/Sketch.AppImage', {
  name: 'Sketch',
  version: 'Unknown',
  path: '/home/u/Applications/Sketch.AppImage',
  appBytes: 80 * 1024 * 1024,
  leftoverBytes: 2048,
  modifiedDaysAgo: 400,
  leftovers: [
    { path: '/home/u/.local/share/applications/sketch.desktop', bytes: 1024 },
    { path: '/home/u/.local/share/applications/sketch-draw.desktop', bytes: 1024 },
  ],
});
const CORE = app('core', { name: 'System Core', appBytes: 900, removable: false });

describe('App Uninstaller', () => {
  it('lists by size or by days unused, with leftovers open one application at a time', async () => {
    const fake = await openApps(null);
    expect(screen.getByText('Looking at your applications…')).toBeTruthy();
    await settle(fake.last('listApps'), listing([CORE, SKETCH, ATLAS]));

    expect(screen.getByText('3 applications.')).toBeTruthy();
    expect(names()).toEqual(['Atlas', 'Sketch', 'System Core']);
    expect(screen.getByText('Version 4.2 · last updated 12 days ago')).toBeTruthy();
    expect(screen.getByText('312 MB')).toBeTruthy();
    expect(screen.getByText('Version 1.0')).toBeTruthy();
    expect(screen.getByText('Protected').getAttribute('title')).toBe('Part of the operating system');
    expect(screen.queryByRole('button', { name: 'Remove System Core' })).toBeNull();
    // Nothing left behind, no leftovers button.
    expect(screen.getAllByRole('button', { name: /of leftovers$/ })).toHaveLength(2);

    fireEvent.click(screen.getByRole('button', { name: 'Least used' }));
    expect(names()).toEqual(['Sketch', 'Atlas', 'System Core']);
    expect(screen.getByRole('button', { name: 'Least used' }).className).toBe('chip active');
    fireEvent.click(screen.getByRole('button', { name: 'Biggest' }));
    expect(names()).toEqual(['Atlas', 'Sketch', 'System Core']);

    fireEvent.click(screen.getByRole('button', { name: 'Show 2.00 KB of leftovers' }));
    expect([...document.querySelectorAll('.app-leftovers .entry-row')].map((r) => r.getAttribute('title'))).toEqual([
      '/home/u/.local/share/applications/sketch.desktop',
      '/home/u/.local/share/applications/sketch-draw.desktop',
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'Show 12.0 MB of leftovers' }));
    expect(screen.getByRole('button', { name: 'Hide 12.0 MB of leftovers' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Show 2.00 KB of leftovers' })).toBeTruthy();
    expect(screen.getByText('/home/u/.var/app/org.atlas.Maps')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Hide 12.0 MB of leftovers' }));
    expect(document.querySelector('.app-leftovers')).toBeNull();
    // Many role queries over the whole page: slow in jsdom on a busy machine.
  }, 20_000);

  it('shows only the note when the listing is not supported, the note under an empty list, and only the error when loading fails', async () => {
    await openApps({ apps: [], supported: false, note: 'Not on this system.' });
    expect(screen.getByRole('heading', { name: 'App Uninstaller' })).toBeTruthy();
    expect(screen.getByText('Not on this system.')).toBeTruthy();
    expect(document.querySelector('.app-list')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Biggest' })).toBeNull();
    cleanup();

    // Supported but empty: the note says what is not listed here.
    await openApps({ apps: [], supported: true, note: 'System packages are left to the package manager.' });
    expect(screen.getByText('0 applications.')).toBeTruthy();
    expect(document.querySelector('.empty-state')!.textContent).toBe(
      'No applications were found.System packages are left to the package manager.',
    );
    cleanup();

    const fake = await openApps(null);
    await fail(fake.last('listApps'), 'Command list_apps not found');
    expect(shown()).toEqual(['App Uninstaller', 'Command list_apps not found']);
  });

  it('launches an uninstaller without a mode choice and leaves the list as it was; a failed launch shows only its error', async () => {
    const fake = await openApps(listing([ATLAS, SKETCH]));
    fireEvent.click(screen.getByRole('button', { name: 'Remove Atlas' }));
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByText('Remove Atlas?')).toBeTruthy();
    expect(within(dialog).getByText("This will launch the application's own uninstaller.")).toBeTruthy();
    expect(dialog.querySelector('.mode-option')).toBeNull();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Continue' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(fake.last('runUninstaller').args).toEqual([ATLAS.uninstallCommand]);
    await settle(fake.last('runUninstaller'), null);
    expect(names()).toEqual(['Atlas', 'Sketch']);
    expect(fake.callsOf('listApps')).toHaveLength(1);
    expect(fake.callsOf('cleanFiles')).toHaveLength(0);

    const remove = screen.getByRole('button', { name: 'Remove Atlas' });
    remove.focus();
    fireEvent.click(remove);
    fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
    expect(document.activeElement).toBe(remove);
    await fail(fake.last('runUninstaller'), 'The uninstaller was not found: flatpak');
    expect(shown()).toEqual(['App Uninstaller', 'The uninstaller was not found: flatpak']);
    // The button went with the list: the focus is on the screen's title, not lost.
    expect(document.activeElement).toBe(screen.getByRole('heading', { name: 'App Uninstaller' }));
  });

  it('removes an application by cleaning it and its leftovers, hands over to the summary, and lists afresh after', async () => {
    const fake = await openApps(listing([ATLAS, SKETCH]), { ...DEFAULT_SETTINGS, defaultCleanMode: 'permanent' });
    fireEvent.click(screen.getByRole('button', { name: 'Remove Sketch' }));
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByText('The application and 2 leftover items will be removed.')).toBeTruthy();
    // The default mode comes from the settings.
    fireEvent.click(within(dialog).getByRole('button', { name: 'Delete permanently' }));

    const clean = fake.last('cleanFiles');
    expect(clean.args.slice(0, 3)).toEqual([
      ['/home/u/Applications/Sketch.AppImage', '/home/u/.local/share/applications/sketch.desktop', '/home/u/.local/share/applications/sketch-draw.desktop'],
      'permanent',
      'apps',
    ]);
    act(() => (clean.args[3] as (done: number, total: number) => void)(1, 3));
    const bar = screen.getByRole('progressbar', { name: 'Cleaning' });
    expect(bar.getAttribute('aria-valuenow')).toBe('1');
    expect(screen.queryByRole('button', { name: 'Biggest' })).toBeNull();
    expect((screen.getByRole('button', { name: 'Remove Atlas' }) as HTMLButtonElement).disabled).toBe(true);

    await settle(clean, { freedBytes: SKETCH.appBytes + 2048, deletedCount: 3, failedCount: 0 });
    expect(screen.getByRole('heading', { name: 'Cleaning complete' })).toBeTruthy();
    expect(screen.getByText(/You've freed/).textContent).toBe("You've freed 80.0 MB of space");

    fireEvent.click(screen.getByRole('button', { name: 'App Uninstaller' }));
    expect(fake.callsOf('listApps')).toHaveLength(2);
    await settle(fake.last('listApps'), listing([ATLAS]));
    expect(names()).toEqual(['Atlas']);
  });

  it('a failed removal by cleaning leaves only its error on the screen', async () => {
    const fake = await openApps(listing([SKETCH]));
    fireEvent.click(screen.getByRole('button', { name: 'Remove Sketch' }));
    fireEvent.click(screen.getByRole('button', { name: 'Move to Trash or Recycle Bin' }));
    expect(fake.last('cleanFiles').args[1]).toBe('trash');
    await fail(fake.last('cleanFiles'), 'Nothing is allowed to be cleaned in this scope.');
    expect(shown()).toEqual(['App Uninstaller', 'Nothing is allowed to be cleaned in this scope.']);
    expect(screen.queryByRole('heading', { name: 'Cleaning complete' })).toBeNull();
  });
});
