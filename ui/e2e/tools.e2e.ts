// The system tools in a real browser against the real back end, over a made-up
// account: startup items switched off and on (and seen moving on disk), every
// setting changed and read back from the file, the undo-everything flow, and
// applications removed by their own uninstaller and by cleaning.

import { existsSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { AppsListing } from '../src/bridge/records';
import { formatBytes } from '../src/format/format';
import { guardCleans, openPage, type CleanGuard } from './browser';
import { exists } from './disk';
import { FLATPAK_ID, makeToolsFixture, type ToolsFixture } from './toolsFixture';
import { browserSuite } from './suite';

const FINISH_HINT = 'Quit Dustwick, then remove it with your software center or package manager.';

const suite = browserSuite('tools');

interface Journey {
  page: Page;
  fixture: ToolsFixture;
  guard: CleanGuard;
  /** Uninstall commands stopped before they reached the back end. */
  refusedUninstallers: string[];
}

/**
 * Every uninstaller passes here on its way out: only the removal of the
 * fixture's own Flatpak application from its own user installation goes through.
 */
async function guardUninstallers(page: Page): Promise<string[]> {
  const refused: string[] = [];
  await page.route('**/ipc/run_uninstaller', async (route) => {
    let command: unknown;
    try {
      command = (route.request().postDataJSON() as { command?: unknown } | null)?.command;
    } catch {
      command = undefined;
    }
    if (typeof command === 'string' && /^flatpak uninstall --user -y --noninteractive \S+$/.test(command) && command.includes(FLATPAK_ID)) {
      await route.continue();
    } else {
      refused.push(String(command));
      await route.abort('blockedbyclient');
    }
  });
  return refused;
}

async function begin(name: string, flatpak = false): Promise<Journey> {
  const made = Date.now();
  const fixture = makeToolsFixture(join(suite.scratch, name), { flatpak });
  console.log(`[${name}] fixture made in ${Date.now() - made} ms`);
  const shell = await suite.startShell(fixture);
  const page = await openPage(suite.context);
  const guard = await guardCleans(page, fixture);
  const refusedUninstallers = await guardUninstallers(page);
  await page.goto(shell.url);
  await page.locator('.home-grid').waitFor();
  return { page, fixture, guard, refusedUninstallers };
}

const shot = suite.shot;
const nav = (page: Page, label: string) => page.locator('.sidebar').getByRole('button', { name: label, exact: true }).click();
const sw = (page: Page, label: string) => page.getByRole('switch', { name: label, exact: true });

/** Flips a switch and waits for the back end's answer and the fresh listing after it. */
async function flipStartup(page: Page, label: string, after: string) {
  const listed = page.waitForResponse((r) => r.url().endsWith('/ipc/list_startup_items'));
  await sw(page, label).click();
  await listed;
  await expect.poll(() => sw(page, after).isEnabled()).toBe(true);
}

const runningAtLogin = (page: Page) => page.locator('.results-bar .selected-note').textContent();

describe('the system tools in Chromium against dustwick-web', () => {
  it('switches a startup item off and on, moving its file aside and back', async () => {
    const { page, fixture } = await begin('startup');
    await page.locator('.home-card', { hasText: 'Startup Items' }).click();
    await page.locator('.startup-row').first().waitFor();

    expect(await page.locator('.startup-name').allTextContents()).toEqual(['Chat', 'Notes', 'Update Agent']);
    expect(await page.locator('.startup-command').allTextContents()).toEqual([
      '/opt/chat/chat --minimized',
      'notes --hidden',
      '/usr/libexec/update-agent',
    ]);
    expect(await page.locator('.startup-source').allTextContents()).toEqual(['Startup folder', 'Startup folder', 'Startup folder (all users)']);
    expect(await runningAtLogin(page)).toBe('2 running at login');
    const system = page.locator('.startup-row', { hasText: 'Update Agent' }).locator('.tag');
    expect([await system.textContent(), await system.getAttribute('title')]).toEqual(['System', 'Managed by the system']);
    expect(await page.getByRole('switch').count()).toBe(2);
    await page.mouse.move(1000, 700);
    await shot(page, 'tools-01-startup');

    await flipStartup(page, 'Disable Notes', 'Enable Notes');
    const aside = join(fixture.disabledFolder, 'notes.desktop');
    expect([exists(fixture.notes), exists(aside)]).toEqual([false, true]);
    expect(await sw(page, 'Enable Notes').getAttribute('aria-checked')).toBe('false');
    expect(await runningAtLogin(page)).toBe('1 running at login');
    await shot(page, 'tools-02-startup-switched-off');

    // Switched back during the same visit: by the id of the file where it now lies.
    await flipStartup(page, 'Enable Notes', 'Disable Notes');
    expect([exists(fixture.notes), exists(aside)]).toEqual([true, false]);
    expect(await runningAtLogin(page)).toBe('2 running at login');

    // A fresh visit reads everything again.
    await nav(page, 'Settings');
    await nav(page, 'Startup Items');
    await page.locator('.startup-row').first().waitFor();
    expect(await sw(page, 'Disable Notes').getAttribute('aria-checked')).toBe('true');
    expect(exists(fixture.systemEntry)).toBe(true);
    rmSync(fixture.root, { recursive: true, force: true });
  });

  it('saves every setting to the file, then undoes everything it changed', async () => {
    const { page, fixture } = await begin('settings');
    const file = join(fixture.dataFolder, 'settings.json');
    expect(existsSync(file)).toBe(false);

    // Something to put back later: a startup item switched off.
    await nav(page, 'Startup Items');
    await page.locator('.startup-row').first().waitFor();
    await flipStartup(page, 'Disable Chat', 'Enable Chat');

    // In a browser the settings of the desktop window are not offered, but said to be its.
    await nav(page, 'Settings');
    await page.getByText('Run scheduled scans').waitFor();
    const behaviour = page.getByRole('region', { name: 'Behaviour' });
    expect(await behaviour.locator('.setting-title').allTextContents()).toEqual(['Default when cleaning']);
    expect(await behaviour.locator('.desktop-only-note').textContent()).toContain('so they do not apply here.');
    expect(await page.getByRole('combobox', { name: 'Default when cleaning' }).locator('option').allTextContents()).toEqual([
      'Move to Trash',
      'Delete permanently',
    ]);
    await page.mouse.move(1000, 700);
    await shot(page, 'tools-03-settings-browser');

    // The same back end behind the desktop program's own window ("host=window") offers them all.
    // The page took the token out of its address once read; the fragment may now be empty.
    const shown = page.url();
    await page.goto(shown.includes('#') ? `${shown}&host=window` : `${shown}#host=window`);
    await page.reload();
    await nav(page, 'Settings');
    await page.getByText('Run scheduled scans').waitFor();
    expect(await behaviour.locator('.setting-title').allTextContents()).toEqual([
      'Open at login',
      'Keep running when the window closes',
      'Default when cleaning',
    ]);
    expect(await page.getByRole('combobox', { name: 'How often' }).count()).toBe(0);
    await page.mouse.move(1000, 700);
    await shot(page, 'tools-03-settings');

    // Each change is saved as the whole record; wait for each save to be answered.
    const saved = () => page.waitForResponse((r) => r.url().endsWith('/ipc/save_settings'));
    const changes: [string, () => Promise<unknown>][] = [
      ['schedule', () => sw(page, 'Scheduled scans').click()],
      ['interval', () => page.getByRole('combobox', { name: 'How often' }).selectOption({ label: 'Every month' })],
      ['threshold', () => page.getByRole('combobox', { name: 'Only tell me above' }).selectOption({ label: '5 GB' })],
      ['login', () => sw(page, 'Open at login').click()],
      ['tray', () => sw(page, 'Keep running when the window closes').click()],
      ['mode', () => page.getByRole('combobox', { name: 'Default when cleaning' }).selectOption({ label: 'Delete permanently' })],
      ['telemetry', () => sw(page, 'Send anonymous usage statistics').click()],
      ['updates', () => sw(page, 'Check for updates automatically').click()],
    ];
    for (const [what, change] of changes) {
      const answer = saved();
      await change();
      expect([what, await (await answer).json()]).toEqual([what, { ok: null }]);
    }
    expect(readFileSync(file, 'utf8')).toBe(
      [
        '{',
        '  "scheduleEnabled": true,',
        '  "intervalHours": 720,',
        '  "thresholdBytes": 5368709120,',
        '  "launchAtLogin": true,',
        '  "minimiseToTray": false,',
        '  "defaultCleanMode": "permanent",',
        '  "telemetryEnabled": false,',
        '  "autoCheckUpdates": false',
        '}',
      ].join('\n'),
    );
    expect(exists(join(fixture.autostart, 'dustwick.desktop'))).toBe(true);
    expect(await page.getByText('Currently 5.00 GB').isVisible()).toBe(true);
    await page.locator('.content').evaluate((content) => content.scrollTo(0, 0));
    await page.mouse.move(1000, 700);
    await shot(page, 'tools-04-settings-scheduled');

    // A new page reads back what was stored.
    await page.reload();
    await nav(page, 'Settings');
    await page.getByText('Run scheduled scans').waitFor();
    expect(await page.getByRole('combobox', { name: 'How often' }).inputValue()).toBe('720');
    expect(await page.getByRole('switch').evaluateAll((els) => els.map((e) => e.getAttribute('aria-checked')))).toEqual([
      'true',
      'true',
      'false',
      'false',
      'false',
    ]);

    // The undo-everything flow: confirm, work, result.
    const removal = page.getByRole('region', { name: 'Remove Dustwick' });
    await removal.getByRole('button', { name: 'Remove', exact: true }).click();
    await removal.getByRole('button', { name: 'Yes, remove it' }).waitFor();
    await removal.scrollIntoViewIfNeeded();
    await shot(page, 'tools-05-remove-confirm');
    await removal.getByRole('button', { name: 'Yes, remove it' }).click();
    await expect
      .poll(() => removal.locator('.removal-note').textContent())
      .toBe(`Put back 1 startup item: Chat. Settings removed. ${FINISH_HINT}`);
    await page.locator('.settings-footnote').scrollIntoViewIfNeeded();
    await shot(page, 'tools-06-removed');

    // On disk: the item back in its place, the hidden folder and the data folder gone, no login entry.
    expect(exists(fixture.chat)).toBe(true);
    expect(exists(fixture.disabledFolder)).toBe(false);
    expect(exists(fixture.dataFolder)).toBe(false);
    expect(exists(join(fixture.autostart, 'dustwick.desktop'))).toBe(false);
    expect(readdirSync(fixture.autostart).sort()).toEqual(['chat.desktop', 'notes.desktop']);
    expect(exists(fixture.systemEntry)).toBe(true);
    rmSync(fixture.root, { recursive: true, force: true });
  });

  it('removes a Flatpak application with its uninstaller and an AppImage by cleaning', async () => {
    const j = await begin('apps', true);
    const { page, fixture, guard } = j;
    const listed = page.waitForResponse((r) => r.url().endsWith('/ipc/list_apps'));
    await page.locator('.home-card', { hasText: 'App Uninstaller' }).click();
    const listing = ((await (await listed).json()) as { ok: AppsListing }).ok;
    await page.locator('.app-row').first().waitFor();

    // What the back end found is exactly the fixture's applications, shown by size.
    const hello = listing.apps.find((a) => a.name === 'Hello Dustwick')!;
    expect(listing.apps.map((a) => a.name).sort()).toEqual(['Hello Dustwick', 'Sketchbook', 'Tuner']);
    expect(hello.leftovers.map((l) => l.path)).toEqual([fixture.flatpakData]);
    const bySize = [...listing.apps].sort((a, b) => b.appBytes + b.leftoverBytes - (a.appBytes + a.leftoverBytes)).map((a) => a.name);
    expect(await page.locator('.app-name').allTextContents()).toEqual(bySize);
    expect(await page.locator('.tool-summary').textContent()).toBe(
      '3 applications. Removing an AppImage also clears the menu entries made for it.',
    );
    expect(await page.locator('.app-row', { hasText: 'Sketchbook' }).locator('.app-meta').textContent()).toBe(
      'Version 3.2.0 · last updated 6 months ago',
    );
    await page.getByRole('button', { name: `Show ${formatBytes(hello.leftoverBytes)} of leftovers` }).click();
    expect(await page.locator('.app-leftovers .entry-name').allTextContents()).toEqual([fixture.flatpakData]);
    await page.mouse.move(1000, 700);
    await shot(page, 'tools-07-apps');

    await page.getByRole('button', { name: 'Least used' }).click();
    expect(await page.locator('.app-name').allTextContents()).toEqual(['Sketchbook', 'Tuner', 'Hello Dustwick']);

    // The Flatpak application: its own uninstaller, no mode choice; the list stays until the next visit.
    await page.getByRole('button', { name: 'Remove Hello Dustwick' }).click();
    const dialog = page.getByRole('dialog');
    expect(await dialog.locator('.modal-subtitle').textContent()).toBe("This will launch the application's own uninstaller.");
    expect(await dialog.locator('.mode-option').count()).toBe(0);
    await shot(page, 'tools-08-apps-uninstaller');
    const launched = page.waitForResponse((r) => r.url().endsWith('/ipc/run_uninstaller'));
    await dialog.getByRole('button', { name: 'Continue' }).click();
    expect(await (await launched).json()).toEqual({ ok: null });
    expect(j.refusedUninstallers).toEqual([]);
    await expect.poll(() => exists(fixture.flatpakDeploy), { timeout: 30_000 }).toBe(false);
    expect(await page.locator('.app-name').allTextContents()).toEqual(['Sketchbook', 'Tuner', 'Hello Dustwick']);

    // The AppImage: cleaned with its menu entry, in the chosen mode, then the cleaning summary.
    await page.getByRole('button', { name: 'Remove Sketchbook' }).click();
    expect(await dialog.locator('.modal-title').textContent()).toBe('Remove Sketchbook?');
    expect(await dialog.locator('.modal-subtitle').textContent()).toBe('The application and 1 leftover item will be removed.');
    await dialog.locator('.mode-option', { hasText: 'Delete permanently' }).click();
    await shot(page, 'tools-09-apps-clean-dialog');
    await dialog.getByRole('button', { name: 'Delete permanently', exact: true }).click();
    await page.getByRole('heading', { name: 'Cleaning complete' }).waitFor({ timeout: 30_000 });
    expect(guard.refused).toEqual([]);
    expect(guard.sent).toEqual([[fixture.appImage, fixture.appImageMenuEntry]]);
    const sketchbook = listing.apps.find((a) => a.name === 'Sketchbook')!;
    expect(await page.locator('.complete h2').textContent()).toBe(
      `You've freed ${formatBytes(sketchbook.appBytes + sketchbook.leftoverBytes)} of space`,
    );
    await shot(page, 'tools-10-apps-cleaned');
    expect([exists(fixture.appImage), exists(fixture.appImageMenuEntry), exists(fixture.otherAppImage)]).toEqual([false, false, true]);
    // Flatpak leaves the application's data behind; nothing here removed it either.
    expect(exists(fixture.flatpakData)).toBe(true);

    await nav(page, 'App Uninstaller');
    await page.locator('.app-row').first().waitFor();
    expect(await page.locator('.app-name').allTextContents()).toEqual(['Tuner']);
    rmSync(fixture.root, { recursive: true, force: true });
  });
});
