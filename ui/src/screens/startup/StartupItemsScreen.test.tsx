import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { BackendProvider } from '../../bridge/BackendContext';
import type { StartupItem } from '../../bridge/records';
import { FakeBackend, startupItem } from '../../testing/fakeBackend';
import { StartupItemsScreen } from './StartupItemsScreen';
import { runningCount } from './startupRules';

const settle = (call: { resolve(v: unknown): void }, value: unknown) => act(async () => call.resolve(value));
const fail = (call: { reject(v: unknown): void }, reason: unknown) => act(async () => call.reject(reason));

async function show(items: StartupItem[] | null) {
  const fake = new FakeBackend();
  render(
    <BackendProvider value={fake.client}>
      <StartupItemsScreen />
    </BackendProvider>,
  );
  if (items) await settle(fake.last('listStartupItems'), { items });
  return fake;
}

const AUTOSTART = '/home/u/.config/autostart';
const NOTES = startupItem('Notes', { id: `${AUTOSTART}/notes.desktop`, path: `${AUTOSTART}/notes.desktop`, command: 'notes --hidden' });
const ASIDE = { ...NOTES, id: `${AUTOSTART}/.dustwick-disabled/notes.desktop`, path: `${AUTOSTART}/.dustwick-disabled/notes.desktop`, enabled: false };
const AGENT = startupItem('Agent', { id: '/etc/xdg/autostart/agent.desktop', source: 'Startup folder (all users)', protected: true });
const EMPTY_COMMAND = startupItem('Sync', { command: '', path: `${AUTOSTART}/sync.desktop`, enabled: false });

const running = () => document.querySelector('.results-bar .selected-note')!.textContent;
const toggle = (label: string) => screen.getByRole('switch', { name: label }) as HTMLButtonElement;
/** A switch at work takes no click and says it is unavailable, yet keeps the focus. */
const busy = (label: string) => toggle(label).getAttribute('aria-disabled') === 'true';

describe('Startup Items', () => {
  it('counts only switchable items that are on; protected items carry "System" instead of a switch', async () => {
    expect(runningCount([NOTES, AGENT, EMPTY_COMMAND])).toBe(1);
    expect(runningCount([{ ...AGENT, enabled: false }, { ...NOTES, enabled: false }])).toBe(0);

    const fake = await show(null);
    expect(screen.getByText('Checking what starts at login…')).toBeTruthy();
    await settle(fake.last('listStartupItems'), { items: [AGENT, NOTES, EMPTY_COMMAND] });

    expect(running()).toBe('1 running at login');
    expect(screen.getByText('System').getAttribute('title')).toBe('Managed by the system');
    expect(screen.getAllByRole('switch')).toHaveLength(2);
    expect(toggle('Disable Notes').getAttribute('aria-checked')).toBe('true');
    expect(toggle('Enable Sync').getAttribute('aria-checked')).toBe('false');
    // The second line: the command, or the path when the command is empty; the same text as tooltip.
    expect(screen.getByText('notes --hidden').getAttribute('title')).toBe('notes --hidden');
    expect(screen.getByText(`${AUTOSTART}/sync.desktop`).getAttribute('title')).toBe(`${AUTOSTART}/sync.desktop`);
    expect(screen.getByText('Startup folder (all users)')).toBeTruthy();
  });

  it('shows a protected item that another tool switched off as off', async () => {
    const fake = await show(null);
    await settle(fake.last('listStartupItems'), { items: [{ ...AGENT, enabled: false }, NOTES] });
    expect(screen.queryByText('System')).toBeNull();
    expect(screen.getByText('System, off').getAttribute('title')).toMatch(/does not start at login/);
  });

  it('switches off and on again, each time by the id of the fresh listing, busy until that listing arrives', async () => {
    const fake = await show([AGENT, NOTES]);
    fireEvent.click(toggle('Disable Notes'));
    expect(fake.last('setStartupEnabled').args).toEqual([NOTES.id, false]);
    expect(busy('Disable Notes')).toBe(true);

    await settle(fake.last('setStartupEnabled'), null);
    // Shown off at once, still busy: the file has moved and its id with it.
    expect(running()).toBe('0 running at login');
    expect(busy('Enable Notes')).toBe(true);
    expect(fake.callsOf('listStartupItems')).toHaveLength(2);
    await settle(fake.last('listStartupItems'), { items: [AGENT, ASIDE] });
    expect(busy('Enable Notes')).toBe(false);

    fireEvent.click(toggle('Enable Notes'));
    expect(fake.last('setStartupEnabled').args).toEqual([ASIDE.id, true]);
    await settle(fake.last('setStartupEnabled'), null);
    await settle(fake.last('listStartupItems'), { items: [AGENT, NOTES] });
    expect(toggle('Disable Notes').getAttribute('aria-checked')).toBe('true');
    expect(running()).toBe('1 running at login');
  });

  it('keeps the focus on a switch pressed from the keyboard, though its row is drawn anew under the new id', async () => {
    const fake = await show([NOTES, AGENT]);
    toggle('Disable Notes').focus();
    fireEvent.click(toggle('Disable Notes'));
    await settle(fake.last('setStartupEnabled'), null);
    expect(document.activeElement).toBe(toggle('Enable Notes'));
    await settle(fake.last('listStartupItems'), { items: [ASIDE, AGENT] });
    expect(busy('Enable Notes')).toBe(false);
    expect(document.activeElement).toBe(toggle('Enable Notes'));
  });

  it('shows a failed switch above the list with the item unchanged; the next attempt clears the note', async () => {
    const fake = await show([NOTES]);
    fireEvent.click(toggle('Disable Notes'));
    await fail(fake.last('setStartupEnabled'), 'io error: Permission denied');
    expect(screen.getByRole('alert').textContent).toBe('io error: Permission denied');
    expect(toggle('Disable Notes').getAttribute('aria-checked')).toBe('true');
    expect(busy('Disable Notes')).toBe(false);
    expect(fake.callsOf('listStartupItems')).toHaveLength(1);

    fireEvent.click(toggle('Disable Notes'));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('a fresh listing asked for earlier never replaces a later one', async () => {
    const other = startupItem('Other');
    const fake = await show([NOTES, other]);
    fireEvent.click(toggle('Disable Notes'));
    fireEvent.click(toggle('Disable Other'));
    await settle(fake.callsOf('setStartupEnabled')[0], null);
    await settle(fake.callsOf('setStartupEnabled')[1], null);
    const [, first, second] = fake.callsOf('listStartupItems');
    const otherAside = { ...other, id: '/autostart/.dustwick-disabled/Other.desktop', enabled: false };
    await settle(second, { items: [ASIDE, otherAside] });
    // Notes waits for the newest listing, not its own older one.
    await settle(first, { items: [ASIDE, other] });
    expect(toggle('Enable Other').getAttribute('aria-checked')).toBe('false');
    expect(busy('Enable Notes')).toBe(false);
    fireEvent.click(toggle('Enable Other'));
    expect(fake.last('setStartupEnabled').args).toEqual([otherAside.id, true]);
  });

  it('says so when nothing starts at login', async () => {
    await show([]);
    expect(screen.getByText('Nothing is set to launch at login.')).toBeTruthy();
    expect(running()).toBe('0 running at login');
  });

  it('shows a failed first listing as the whole screen', async () => {
    const fake = await show(null);
    await fail(fake.last('listStartupItems'), 'Command list_startup_items not found');
    expect([...document.querySelector('.startup-screen')!.children].map((e) => e.textContent)).toEqual([
      'Startup Items',
      'Command list_startup_items not found',
    ]);
  });
});
