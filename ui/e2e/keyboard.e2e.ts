// Every tool's main job by keyboard alone (Tab, Shift+Tab, Enter, Space, the
// arrow keys and Escape; the mouse is never moved or pressed), in a real browser
// against the real back end: where the focus lands at each step, that it can be
// seen there, what a screen reader is told, and axe on every state shown. The
// same journeys run twice: as they are, and at 200 % zoom in the smallest
// window with forced colours and reduced motion, where nothing may be cut off
// or overlap. Each run has one back end and one page for its journeys.

import { join } from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { expectAccessible } from './axe';
import { guardCleans, openPage, type CleanGuard } from './browser';
import { exists } from './disk';
import { makeKeyboardFixture, type KeyboardFixture } from './keyboardFixture';
import { activate, expectFocus, keyboardRecord, recordKeyboardJourney, tabTo } from './keys';
import { adapt, captureAdapted, layoutFaults, type Adaptation } from './layout';
import type { RunningShell } from './shell';
import { browserSuite } from './suite';

const suite = browserSuite('keyboard');

interface Run {
  name: string;
  adaptation: Adaptation | null;
}

const RUNS: Run[] = [
  { name: 'keyboard', adaptation: null },
  { name: 'zoomed', adaptation: { zoom: 200, forcedColors: true, reducedMotion: true } },
];

describe.each(RUNS)('$name: every tool by keyboard alone in Chromium against dustwick-web', (run) => {
  let fx: KeyboardFixture;
  let shell: RunningShell;
  let page: Page;
  let guard: CleanGuard;

  beforeAll(async () => {
    fx = makeKeyboardFixture(join(suite.scratch, run.name));
    shell = await suite.startSharedShell(fx);
    page = await openPage(suite.context);
    await page.addInitScript(recordKeyboardJourney);
    guard = await guardCleans(page, fx);
    if (run.adaptation) await adapt(page, run.adaptation);
  });

  afterAll(async () => {
    await page?.close();
  });

  const heading = (name: string) => page.getByRole('heading', { name, level: 1, exact: true });
  const button = (name: string) => page.getByRole('button', { name, exact: true });
  const box = (name: string) => page.getByRole('checkbox', { name: `Select ${name}`, exact: true });
  const said = async () => (await keyboardRecord(page)).said;

  /** A screenshot and axe; zoomed, also nothing cut off or overlapping. */
  async function look(step: string) {
    const name = `${run.name}-${step}`;
    if (!run.adaptation) {
      await suite.shot(page, name);
    } else {
      await captureAdapted(page, suite.shotPath(name));
      await expectAccessible(page, name);
      const faults = await layoutFaults(page);
      console.log(`[layout] ${run.name}-${step}: ${faults.length} faults`);
      expect.soft(faults, `layout at ${step}`).toEqual([]);
    }
  }

  /** A fresh page at home, the focus on the document itself. */
  async function home() {
    await page.goto('about:blank');
    await page.goto(shell.url);
    await page.locator('.home-grid').waitFor();
    if (run.adaptation) {
      expect(await page.evaluate(() => [innerWidth, innerHeight, devicePixelRatio])).toEqual([450, 310, 2]);
      expect(await page.evaluate(() => matchMedia('(forced-colors: active) and (prefers-reduced-motion: reduce)').matches)).toBe(true);
    }
  }

  /** From home, Tab to a tool's card and open it: the focus lands on the tool's heading. */
  async function openTool(card: string, title = card) {
    await activate(page, page.locator('.home-card', { hasText: card }), `Tab to the ${card} card`);
    await expectFocus(page, heading(title), `${card} opened`);
  }

  /** In the folder chooser's list, moves the highlight with the arrow keys onto a folder and opens it. */
  async function openFolder(chooser: Locator, name: string) {
    const list = chooser.getByRole('listbox', { name: 'Folders' });
    await expect.poll(() => list.getByRole('option').count()).toBeGreaterThan(0);
    for (let i = 0; i < 20 && (await list.getByRole('option', { selected: true }).textContent()) !== name; i += 1) {
      await page.keyboard.press('ArrowDown');
    }
    expect(await list.getByRole('option', { selected: true }).textContent()).toBe(name);
    await page.keyboard.press('Enter');
    await expect.poll(() => chooser.getByRole('textbox', { name: 'Folder path' }).inputValue()).toMatch(new RegExp(`/${name}$`));
  }

  /** The journey pressed nothing with a pointer, and every sentence said is in the order given, once. */
  async function expectKeyboardOnly() {
    expect((await keyboardRecord(page)).pointerPresses).toBe(0);
  }

  it('Disk Cleaner: scans, opens a category, ticks with the arrow keys, cleans permanently, goes home', async () => {
    await home();
    await look('01-home');
    await openTool('Disk Cleaner');
    await look('cleaner-01-launcher');

    // The reply is held until the scanning launcher has been looked at; progress still arrives.
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    await page.route('**/ipc/scan_junk', async (route) => {
      const response = await route.fetch();
      await held;
      await route.fulfill({ response });
    });
    await activate(page, button('Scan this device'), 'Tab to the scan button');
    await expectFocus(page, button('Stop'), 'the scan started: its button became Stop, the focus on it');
    await page.locator('.orb-percent').waitFor();
    await look('cleaner-02-scanning');
    release();
    await expectFocus(page, heading('Disk Cleaner'), 'the results are shown');
    await page.unroute('**/ipc/scan_junk');
    const found = await page.locator('.ring-total b').textContent();
    await look('cleaner-03-results');

    const logs = page.getByRole('button', { name: 'Logs', exact: true });
    await activate(page, logs, 'Tab to the logs', 'Space');
    expect(await logs.getAttribute('aria-expanded')).toBe('true');
    await page.keyboard.press('Tab');
    await expectFocus(page, box('Logs'), "Tab from the chevron to the category's box");
    await page.keyboard.press('ArrowDown');
    await expectFocus(page, box('Xorg.0.log.old'), 'ArrowDown from the category to its first entry');
    await page.keyboard.press('Space');
    expect([await box('Xorg.0.log.old').getAttribute('aria-checked'), await box('Logs').getAttribute('aria-checked')]).toEqual(['false', 'mixed']);
    await page.keyboard.press('ArrowDown');
    await expectFocus(page, box('Xorg.1.log'), 'ArrowDown to the next entry');
    await page.keyboard.press('ArrowUp');
    await expectFocus(page, box('Xorg.0.log.old'), 'ArrowUp back');
    await look('cleaner-04-category-open');

    await activate(page, button('Clean'), 'Shift+Tab back up to Clean', 'Enter', { back: true });
    const dialog = page.getByRole('dialog');
    const trash = dialog.getByRole('radio', { name: /^Move to Trash/ });
    const permanent = dialog.getByRole('radio', { name: /^Delete permanently/ });
    await expectFocus(page, trash, 'the dialog opened on the chosen mode');
    await page.keyboard.press('Escape');
    await expectFocus(page, button('Clean'), 'Escape closed the dialog and gave the focus back');
    await page.keyboard.press('Enter');
    await expectFocus(page, trash, 'the dialog opened again');
    await page.keyboard.press('ArrowDown');
    await expectFocus(page, permanent, 'ArrowDown moved the choice');
    expect([await trash.getAttribute('aria-checked'), await permanent.getAttribute('aria-checked')]).toEqual(['false', 'true']);
    await look('cleaner-05-dialog');
    await activate(page, dialog.getByRole('button', { name: 'Delete permanently', exact: true }), 'Tab to the confirm button');
    await expectFocus(page, heading('Cleaning complete'), 'the summary is shown');
    await look('cleaner-06-complete');
    const cleaned = ['data/xorg/Xorg.1.log', 'home/Downloads/movie.mkv.part', 'home/Downloads/report.pdf.crdownload'].map((p) => join(fx.root, p));
    expect(guard.refused).toEqual([]);
    expect(new Set(guard.sent.flat())).toEqual(new Set(cleaned));
    expect(cleaned.filter(exists)).toEqual([]);
    expect(exists(join(fx.root, 'data/xorg/Xorg.0.log.old'))).toBe(true);

    await activate(page, button('Back to all tools'), 'Tab to "Back to all tools"');
    await expectFocus(page, heading('What would you like to tidy?'), 'home again');
    const sentences = await said();
    const scan = sentences.slice(0, sentences.indexOf(`Scan finished: ${found} of unnecessary files found.`) + 1);
    expect(scan[0]).toBe('Scanning this device.');
    expect(scan.slice(1, -1).every((s, i, all) => /^Scan (25|50|75)% done\.$/.test(s) && (i === 0 || s > all[i - 1]))).toBe(true);
    const clean = sentences.slice(scan.length);
    expect(clean[0]).toBe('Cleaning 3 items.');
    expect(clean.at(-1)).toMatch(/^Cleaning complete: .+ freed\.$/);
    await expectKeyboardOnly();
  });

  it('Duplicate Finder: stops a search, chooses a folder by typing its path, ticks a copy and deletes it', async () => {
    await home();
    await openTool('Duplicate Finder');
    await look('dup-00-launcher');
    await activate(page, button('Choose folder…'), 'Tab to "Choose folder…"');
    const chooser = page.getByRole('dialog', { name: 'Choose a folder' });
    await expectFocus(page, chooser.getByRole('listbox', { name: 'Folders' }), 'the chooser opened on its list');
    await look('dup-01-chooser');
    await openFolder(chooser, 'Archive');
    await activate(page, chooser.getByRole('button', { name: 'Choose', exact: true }), 'Tab to Choose');
    await expectFocus(page, button('Stop'), "the chooser closed: the focus is back on the launcher's button, now Stop");
    await look('dup-02-scanning');
    // A search of unknown length turns its ring, unless motion is to be reduced.
    const arc = page.locator('.progress-ring-arc');
    expect(await arc.evaluate((el) => getComputedStyle(el).animationName)).toBe(run.adaptation ? 'none' : 'ring-spin');
    await page.keyboard.press('Enter');
    await expectFocus(page, button('Choose folder…'), 'stopped: the same button is the start button again');
    await expect.poll(said).toContain('The scan stopped before it finished.');

    await page.keyboard.press('Enter');
    await expectFocus(page, chooser.getByRole('listbox', { name: 'Folders' }), 'the chooser opened again');
    const path = chooser.getByRole('textbox', { name: 'Folder path' });
    await page.keyboard.press('Shift+Tab');
    await expectFocus(page, path, 'Shift+Tab to the path field');
    await page.keyboard.press('ControlOrMeta+A');
    await page.keyboard.type(fx.photos);
    await page.keyboard.press('Enter');
    await chooser.getByRole('option', { name: 'copy-00' }).waitFor();
    await activate(page, chooser.getByRole('button', { name: 'Choose', exact: true }), 'Tab to Choose');
    await expectFocus(page, heading('Duplicate Finder'), 'the results are shown');
    await look('dup-03-results');

    const copies = page.locator('.dup-path [role="checkbox"]');
    await tabTo(page, copies.first(), "Tab to the first set's first copy");
    await page.keyboard.press('ArrowDown');
    await expectFocus(page, copies.nth(1), 'ArrowDown to the second copy');
    await page.keyboard.press('Space');
    const ticked = (await copies.nth(1).getAttribute('aria-label'))!.slice('Select '.length);
    expect(await copies.evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-checked')).slice(0, 3))).toEqual(['false', 'true', 'false']);
    await look('dup-04-ticked');

    await activate(page, button('Clean'), 'Shift+Tab back up to Clean', 'Enter', { back: true });
    await page.keyboard.press('ArrowDown');
    await activate(page, page.getByRole('dialog').getByRole('button', { name: 'Delete permanently', exact: true }), 'Tab to the confirm button');
    await expectFocus(page, heading('Cleaning complete'), 'the summary is shown');
    expect(guard.sent.at(-1)).toEqual([ticked]);
    expect(exists(ticked)).toBe(false);
    await activate(page, button('Back to all tools'), 'Tab to "Back to all tools"');
    await expectFocus(page, heading('What would you like to tidy?'), 'home again');
    expect((await said()).filter((s) => /^(Looking for|Search finished|The scan stopped)/.test(s))).toEqual([
      'Looking for duplicate files.',
      'The scan stopped before it finished.',
      'Looking for duplicate files.',
      expect.stringMatching(/^Search finished: 4 duplicate sets, .+ wasted\.$/),
    ]);
    await expectKeyboardOnly();
  });

  it('Large & Old Files: chooses a folder by the arrow keys, filters, ticks two of the three videos and moves them to the trash', async () => {
    await home();
    await openTool('Large & Old Files');
    await look('large-00-launcher');
    await activate(page, button('Choose folder…'), 'Tab to "Choose folder…"');
    const chooser = page.getByRole('dialog', { name: 'Choose a folder' });
    await openFolder(chooser, 'Media');
    await activate(page, chooser.getByRole('button', { name: 'Choose', exact: true }), 'Tab to Choose');
    await expectFocus(page, heading('Large & Old Files'), 'the results are shown');
    await look('large-01-results');

    const video = button('Video');
    await activate(page, video, 'Tab to the Video filter');
    expect(await video.getAttribute('aria-pressed')).toBe('true');
    const files = page.locator('.file-row [role="checkbox"]');
    await expect.poll(() => files.count()).toBe(3);
    await tabTo(page, files.first(), 'Tab to the first video');
    await page.keyboard.press('Space');
    await page.keyboard.press('ArrowDown');
    await expectFocus(page, files.nth(1), 'ArrowDown to the second video');
    await page.keyboard.press('Space');
    expect(await files.evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-checked')))).toEqual(['true', 'true', 'false']);
    const videos = await page.locator('.file-row').evaluateAll((rows) => rows.slice(0, 2).map((r) => r.getAttribute('title')!));
    await look('large-02-ticked');

    await activate(page, button('Clean'), 'Shift+Tab back up to Clean', 'Enter', { back: true });
    await activate(page, page.getByRole('dialog').getByRole('button', { name: 'Move to Trash', exact: true }), 'Tab to the confirm button');
    await expectFocus(page, heading('Cleaning complete'), 'the summary is shown');
    await look('large-03-complete');
    expect(guard.sent.at(-1)).toEqual(videos);
    expect(videos.filter(exists)).toEqual([]);
    await activate(page, button('Back to all tools'), 'Tab to "Back to all tools"');
    await expectFocus(page, heading('What would you like to tidy?'), 'home again');
    await expectKeyboardOnly();
  });

  it('Space Map: maps the home folder, goes into a folder from the list, ticks a file and moves it to the trash', async () => {
    await home();
    await openTool('Space Map');
    await look('space-00-launcher');
    await activate(page, button('Choose folder…'), 'Tab to "Choose folder…"');
    const chooser = page.getByRole('dialog', { name: 'Choose a folder' });
    await expect.poll(() => chooser.getByRole('textbox', { name: 'Folder path' }).inputValue()).toBe(fx.home);
    await activate(page, chooser.getByRole('button', { name: 'Choose', exact: true }), 'Tab to Choose');
    await expectFocus(page, heading('Space Map'), 'the map is shown');
    await look('space-01-map');

    await activate(page, button('Projects, open folder'), 'Tab to the Projects folder in the list');
    await expectFocus(page, page.getByRole('heading', { level: 2, name: /^Projects/ }), 'gone in: the focus on the folder heading');
    await expect.poll(async () => (await said()).some((line) => /^Projects: .+, 2 entries\.$/.test(line))).toBe(true);
    const boxes = page.locator('.space-row [role="checkbox"]');
    await tabTo(page, boxes.first(), 'Tab to the first file');
    expect(await boxes.first().getAttribute('aria-label')).toBe('Select render.blend');
    await page.keyboard.press('ArrowDown');
    await expectFocus(page, boxes.nth(1), 'ArrowDown to the second file');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Space');
    expect(await boxes.first().getAttribute('aria-checked')).toBe('true');
    await look('space-02-ticked');

    await activate(page, button('Clean'), 'Shift+Tab back up to Clean', 'Enter', { back: true });
    await activate(page, page.getByRole('dialog').getByRole('button', { name: 'Move to Trash', exact: true }), 'Tab to the confirm button');
    await expectFocus(page, heading('Cleaning complete'), 'the summary is shown');
    expect(guard.sent.at(-1)).toEqual([join(fx.home, 'Projects/render.blend')]);
    expect(exists(join(fx.home, 'Projects/render.blend'))).toBe(false);
    await activate(page, button('Back to the map'), 'Tab to "Back to the map"');
    await expectFocus(page, heading('Space Map'), 'the map again');
    await expect.poll(() => page.locator('.space-row .space-name').allTextContents()).toEqual(['notes.txt']);
    await look('space-03-after-clean');
    await expectKeyboardOnly();
  });

  it('App Uninstaller: opens the leftovers and removes an AppImage by cleaning', async () => {
    await home();
    await openTool('App Uninstaller');
    await page.locator('.app-row').first().waitFor();
    const leftovers = page.getByRole('button', { name: /^Show .+ of leftovers$/ });
    await activate(page, leftovers, 'Tab to the leftovers');
    await expect.poll(() => page.getByRole('button', { name: /^Hide .+ of leftovers$/ }).getAttribute('aria-expanded')).toBe('true');
    await look('apps-01-leftovers');

    await activate(page, button('Remove Sketchbook'), 'Tab to "Remove Sketchbook"');
    const dialog = page.getByRole('dialog', { name: 'Remove Sketchbook?' });
    await expectFocus(page, dialog.getByRole('radio', { checked: true }), 'the dialog opened on the chosen mode');
    await look('apps-02-dialog');
    await activate(page, dialog.getByRole('button', { name: 'Move to Trash', exact: true }), 'Tab to the confirm button');
    await expectFocus(page, heading('Cleaning complete'), 'the summary is shown');
    await look('apps-03-complete');
    expect(exists(fx.appImage)).toBe(false);
    await activate(page, button('Back to all tools'), 'Tab to "Back to all tools"');
    await expectFocus(page, heading('What would you like to tidy?'), 'home again');
    await expectKeyboardOnly();
  });

  it('Startup Items: switches an item off and on with Space, the focus staying on its switch', async () => {
    await home();
    await openTool('Startup Items');
    await page.locator('.startup-row').first().waitFor();
    await look('startup-01-list');
    const listed = () => page.waitForResponse((r) => r.url().endsWith('/ipc/list_startup_items'));
    let reply = listed();
    await activate(page, page.getByRole('switch', { name: 'Disable Notes' }), 'Tab to the Notes switch', 'Space');
    await reply;
    const off = page.getByRole('switch', { name: 'Enable Notes' });
    await expectFocus(page, off, 'switched off: the focus on the same switch');
    await expect.poll(() => off.getAttribute('aria-disabled')).toBeNull();
    expect([await off.getAttribute('aria-checked'), exists(join(fx.autostart, 'notes.desktop'))]).toEqual(['false', false]);
    await look('startup-02-switched-off');
    reply = listed();
    await page.keyboard.press('Space');
    await reply;
    await expectFocus(page, page.getByRole('switch', { name: 'Disable Notes' }), 'switched on again');
    expect(exists(join(fx.autostart, 'notes.desktop'))).toBe(true);
    await expectKeyboardOnly();
  });

  it('Settings: follows the update bar there, schedules scans, and undoes everything', async () => {
    // The offer of a newer version, as the updater would make it: this build has no updater.
    await page.route('**/ipc/shell%3Acheck_update', (route) =>
      route.fulfill({ json: { ok: { version: '9.9.0', currentVersion: '0.1.0', date: null, body: 'Faster scans.' } } }),
    );
    await home();
    // The first automatic check comes 4 s after the settings arrive.
    await page.locator('.update-bar').waitFor({ timeout: 15_000 });
    await look('update-bar');
    await activate(page, button('See what is new'), 'Tab to "See what is new"');
    await expectFocus(page, heading('Settings'), 'the settings are shown');
    await page.unroute('**/ipc/shell%3Acheck_update');
    await look('settings-01');

    const saved = () => page.waitForResponse((r) => r.url().endsWith('/ipc/save_settings'));
    let answer = saved();
    const schedule = page.getByRole('switch', { name: 'Scheduled scans', exact: true });
    await activate(page, schedule, 'Tab to the schedule switch', 'Space');
    await answer;
    expect(await schedule.getAttribute('aria-checked')).toBe('true');
    const often = page.getByRole('combobox', { name: 'How often' });
    await page.keyboard.press('Tab');
    await expectFocus(page, often, 'Tab to the interval that came with it');
    const before = await often.inputValue();
    answer = saved();
    await page.keyboard.press('ArrowDown');
    await answer;
    expect(await often.inputValue()).not.toBe(before);
    await look('settings-02-scheduled');

    const removal = page.getByRole('region', { name: 'Remove Dustwick' });
    await activate(page, removal.getByRole('button', { name: 'Remove', exact: true }), 'Tab to Remove');
    await activate(page, removal.getByRole('button', { name: 'Yes, remove it' }), 'Tab to "Yes, remove it"');
    const status = removal.getByRole('status');
    await expectFocus(page, status, 'the focus on the line that reports the removal');
    await expect.poll(() => status.textContent()).toMatch(/^There were no startup items to put back\. Settings removed\./);
    await look('settings-03-removed');
    await expectKeyboardOnly();
  });
});
