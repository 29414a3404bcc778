// The first journey, in a real browser against the real back end: home →
// Disk Cleaner → scan with progress → results with the default selection →
// a category opened → clean (to the trash, and in another run permanently) →
// the cleaning summary → the files really gone.

import { rmSync, statfsSync } from 'node:fs';
import { join, relative } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { JunkReport } from '../src/bridge/records';
import { spaceFigures } from '../src/components/cleanOutcome';
import { formatBytes } from '../src/format/format';
import { guardCleans, openPage, pageRecord, type CleanGuard } from './browser';
import { exists, sizeOnDisk, trashContents } from './disk';
import { insideFixture, makeFixture, type CategoryId, type Fixture, type JunkItem } from './fixture';
import type { RunningShell } from './shell';
import { browserSuite } from './suite';

const NAMES: Record<CategoryId, string> = {
  app_caches: 'Application caches',
  junk_files: 'Junk & temporary files',
  logs: 'Logs',
  downloads: 'Incomplete downloads',
};
const TMPFS_MAGIC = 0x01021994;
const ORDER: CategoryId[] = ['app_caches', 'junk_files', 'logs', 'downloads'];
const count = (n: number) => n.toLocaleString('en-US');
const sum = (items: JunkItem[]) => items.reduce((s, i) => s + i.bytes, 0);

const suite = browserSuite('journey');

interface Journey {
  page: Page;
  fixture: Fixture;
  shell: RunningShell;
  guard: CleanGuard;
}

async function begin(name: string): Promise<Journey> {
  const made = Date.now();
  const fixture = makeFixture(join(suite.scratch, name));
  console.log(`[${name}] fixture made in ${Date.now() - made} ms`);
  const shell = await suite.startShell(fixture);
  console.log(`[${name}] shell isolation: ${shell.isolation}`);
  const page = await openPage(suite.context);
  const guard = await guardCleans(page, fixture);
  return { page, fixture, shell, guard };
}

const shot = suite.shot;
const box = (page: Page, label: string) => page.getByRole('checkbox', { name: `Select ${label}`, exact: true });
const catHead = (page: Page, id: CategoryId) => page.locator('.cat-head', { has: page.locator('.cat-name', { hasText: NAMES[id] }) });

/** Opens the page, and the Disk Cleaner from its home card; returns the load-and-first-click figure. */
async function openDiskCleaner({ page, shell }: Journey, shots: boolean): Promise<number> {
  await page.goto(shell.url);
  await page.locator('.home-grid').waitFor();
  await page.locator('.home-card', { hasText: 'Disk Cleaner' }).click();
  await page.getByRole('button', { name: 'Scan this device' }).waitFor();
  await expect.poll(async () => (await pageRecord(page)).toolAt).not.toBeNull();
  const rec = await pageRecord(page);
  console.log(
    `[load] first contentful paint ${rec.firstContentfulPaint?.toFixed(0)} ms, home rendered ${rec.homeAt!.toFixed(0)} ms, ` +
      `first click at ${rec.clickAt!.toFixed(0)} ms, Disk Cleaner shown ${rec.toolAt!.toFixed(0)} ms after navigation start`,
  );
  if (shots) {
    await page.getByRole('button', { name: 'Dustwick', exact: true }).click();
    expect(await page.getByRole('heading', { name: 'What would you like to tidy?' }).isVisible()).toBe(true);
    expect(await page.locator('.home-card-name').allTextContents()).toEqual([
      'Disk Cleaner',
      'Duplicate Finder',
      'Large & Old Files',
      'Space Map',
      'App Uninstaller',
      'Startup Items',
      'Scheduled Scans',
    ]);
    await page.mouse.move(1000, 700);
    await shot(page, '01-home');
    await page.getByRole('button', { name: 'Disk Cleaner', exact: true }).click();
  }
  return rec.toolAt!;
}

/** Scans, checks the progress was shown and the report is exactly the fixture's junk; returns the report. */
async function scan({ page, fixture }: Journey, shots: boolean): Promise<JunkReport> {
  // For the screenshot the scan's reply is held back until the launcher has been captured, so
  // a fast machine cannot outrun the picture; the progress events still arrive as they happen.
  let release = () => {};
  if (shots) {
    const held = new Promise<void>((resolve) => (release = resolve));
    await page.route('**/ipc/scan_junk', async (route) => {
      const response = await route.fetch();
      await held;
      await route.fulfill({ response });
    });
  }
  const reply = page.waitForResponse((r) => r.url().endsWith('/ipc/scan_junk'), { timeout: 30_000 });
  const started = Date.now();
  await page.getByRole('button', { name: 'Scan this device' }).click();
  if (shots) {
    await page.waitForFunction(() => {
      const percent = document.querySelector('.orb-percent')?.textContent;
      return percent !== undefined && percent !== '0%';
    });
    await shot(page, '02-scanning');
    release();
    await page.unroute('**/ipc/scan_junk');
  }
  const body = (await (await reply).json()) as { ok?: JunkReport; error?: string };
  expect(body.error).toBeUndefined();
  const report = body.ok!;
  const shown = await pageRecord(page);
  console.log(`[scan] answered in ${Date.now() - started} ms; ${shown.scanReports.length} reports; percents shown: ${shown.percents.join(' ')}`);

  // Safety first: nothing outside the fixture may be on offer at all.
  const outside = report.categories.flatMap((c) => c.entries.map((e) => e.path)).filter((p) => !insideFixture(fixture, p));
  if (outside.length > 0) {
    throw new Error(`Refusing to go on: the scan reported ${outside.length} paths outside the fixture, e.g. ${outside.slice(0, 5).join(', ')}`);
  }

  // The back end reported progress: the first report at once, with a path being looked at, then
  // percents that never go back, ending with 100 and no path. How many come between depends on
  // the machine's speed (reports are paced), so that is not counted; the last report may still
  // be on its way when the reply is in.
  await expect.poll(async () => (await pageRecord(page)).scanReports.at(-1)?.percent).toBe(100);
  const rec = await pageRecord(page);
  const reports = rec.scanReports;
  expect(reports[0].percent).toBe(0);
  expect(reports.at(-1)).toEqual({ percent: 100, currentPath: '' });
  const sent = reports.map((r) => r.percent);
  expect(sent).toEqual([...sent].sort((a, b) => a - b));
  expect(reports.filter((r) => r.percent === 100).every((r) => r.currentPath === '')).toBe(true);
  const looked = reports.filter((r) => r.percent < 100).map((r) => r.currentPath);
  expect(looked.length).toBeGreaterThan(0);
  expect(looked.every((p) => p !== '')).toBe(true);
  expect(looked.filter((p) => !insideFixture(fixture, p))).toEqual([]);
  // The launcher drew what it was sent, and nothing else.
  expect(rec.percents.filter((p) => p !== '0%' && !sent.includes(Number.parseInt(p, 10)))).toEqual([]);
  expect(rec.scanPaths.filter((p) => !looked.includes(p))).toEqual([]);

  // The report is the fixture's junk, no more and no less.
  expect(report.categories.map((c) => [c.id, c.name, c.defaultSelected, c.lockedCount])).toEqual(
    ORDER.map((id) => [id, NAMES[id], id === 'logs' || id === 'downloads', 0]),
  );
  const line = (i: Omit<JunkItem, 'category'> & { category: string }) => `${i.category} ${i.path} ${i.name} ${i.bytes} ${i.files} ${i.isDir}`;
  const got = new Set(report.categories.flatMap((c) => c.entries.map((e) => line({ ...e, category: c.id }))));
  const want = new Set(fixture.junk.map(line));
  expect({
    unexpected: [...got].filter((l) => !want.has(l)).slice(0, 10),
    missing: [...want].filter((l) => !got.has(l)).slice(0, 10),
  }).toEqual({ unexpected: [], missing: [] });
  for (const c of report.categories) {
    expect(c.totalBytes).toBe(sum(fixture.junk.filter((i) => i.category === c.id)));
    expect(c.entries.every((e, i) => i === 0 || c.entries[i - 1].bytes >= e.bytes)).toBe(true);
  }
  expect(report.totalBytes).toBe(sum(fixture.junk));

  await page.locator('.results-body').waitFor();
  return report;
}

const of = (fixture: Fixture, ...ids: CategoryId[]) => fixture.junk.filter((i) => ids.includes(i.category));

async function expectSelected(page: Page, bytes: number) {
  await expect.poll(() => page.locator('.selected-note').textContent()).toBe(`Selected: ${formatBytes(bytes)}`);
}

async function expectBoxes(page: Page, states: Record<CategoryId, string>) {
  for (const id of ORDER) expect([id, await box(page, NAMES[id]).getAttribute('aria-checked')]).toEqual([id, states[id]]);
}

/** Confirms the dialog with a mode; the guard must have passed exactly these paths. */
async function cleanAndWait({ page, guard }: Journey, expected: JunkItem[]) {
  await page.getByRole('heading', { name: 'Cleaning complete' }).waitFor({ timeout: 60_000 });
  expect(guard.refused).toEqual([]);
  expect(guard.sent).toHaveLength(1);
  expect(new Set(guard.sent[0])).toEqual(new Set(expected.map((i) => i.path)));
  expect(guard.sent[0]).toHaveLength(expected.length);
}

async function expectEquivalents(page: Page, bytes: number) {
  expect(await page.locator('.equivalent').allTextContents()).toEqual(spaceFigures(bytes).map(([, text]) => text));
}

describe('the first journey in Chromium against dustwick-web', () => {
  it('scans, reviews and moves the default selection, less one download, to the trash', async () => {
    const j = await begin('trash');
    const { page, fixture } = j;
    if (statfsSync(fixture.root).type === TMPFS_MAGIC) {
      throw new Error(`${fixture.root} is on tmpfs, where the desktop trash takes nothing; set DW_E2E_SCRATCH to a folder on a disk`);
    }
    const figure = await openDiskCleaner(j, true);
    console.log(`[load] page loaded and answered its first click in ${figure.toFixed(0)} ms`);

    const report = await scan(j, true);
    await expect.poll(() => page.locator('.ring-total').textContent()).toBe(`Total unnecessary files found: ${formatBytes(report.totalBytes)}`);
    expect(await page.getByRole('img', { name: `Breakdown: ${formatBytes(report.totalBytes)}` }).isVisible()).toBe(true);
    expect(await page.locator('[data-segment]').count()).toBe(4);
    expect(await page.locator('.cat-name').allTextContents()).toEqual(ORDER.map((id) => NAMES[id]));
    expect(await page.locator('.cat-size').allTextContents()).toEqual(report.categories.map((c) => formatBytes(c.totalBytes)));
    await expectBoxes(page, { app_caches: 'false', junk_files: 'false', logs: 'true', downloads: 'true' });
    await expectSelected(page, sum(of(fixture, 'logs', 'downloads')));
    await shot(page, '03-results');

    // Open the downloads and leave one of them out.
    await catHead(page, 'downloads').locator('.cat-name').click();
    const rows = page.locator('.cat-entries .entry-row');
    expect(await rows.evaluateAll((els) => els.map((e) => e.getAttribute('title')))).toEqual(
      of(fixture, 'downloads')
        .sort((a, b) => b.bytes - a.bytes)
        .map((i) => i.path),
    );
    await box(page, 'setup.tmp').click();
    expect(await box(page, NAMES.downloads).getAttribute('aria-checked')).toBe('mixed');
    const chosen = of(fixture, 'logs', 'downloads').filter((i) => i.name !== 'setup.tmp');
    await expectSelected(page, sum(chosen));
    await shot(page, '04-category-open');

    await page.getByRole('button', { name: 'Clean', exact: true }).click();
    const dialog = page.getByRole('dialog');
    await expect.poll(() => dialog.locator('.modal-title').textContent()).toBe(`Clean ${formatBytes(sum(chosen))}?`);
    expect(await dialog.locator('.modal-subtitle').textContent()).toBe(`${chosen.length} items selected. Choose what happens to them:`);
    expect(await dialog.locator('.mode-option.chosen').textContent()).toContain('Move to Trash (recommended)');
    await shot(page, '05-dialog');
    // What this journey sends to the trash, spelled out: the default selection less setup.tmp.
    expect(chosen.map((i) => relative(fixture.root, i.path)).sort()).toEqual([
      'data/xorg/Xorg.0.log.old',
      'data/xorg/Xorg.1.log',
      'home/Downloads/debian-12.iso.part',
      'home/Downloads/report.pdf.CRDOWNLOAD',
    ]);
    await dialog.getByRole('button', { name: 'Move to Trash', exact: true }).click();
    await cleanAndWait(j, chosen);

    const freed = sum(chosen);
    expect(await page.locator('.complete h2').textContent()).toBe(`You've sent ${formatBytes(freed)} to the Trash`);
    expect(await page.getByText('Space is reclaimed once you empty the Trash.').isVisible()).toBe(true);
    expect(await page.locator('.warn-note').count()).toBe(0);
    await expectEquivalents(page, freed);
    await shot(page, '06-summary-trash');

    // On disk: each chosen item left its place for the trash, whole, with its .trashinfo.
    const trashed = trashContents(fixture.trash);
    for (const item of chosen) {
      expect(exists(item.path), item.path).toBe(false);
      const entry = trashed.find((t) => t.originalPath === item.path);
      expect(entry, `${item.path} in the trash`).toBeDefined();
      expect(sizeOnDisk(entry!.trashedPath)).toBe(item.bytes);
    }
    expect(trashed).toHaveLength(chosen.length);
    for (const item of fixture.junk.filter((i) => !chosen.includes(i))) expect(exists(item.path), item.path).toBe(true);
    for (const path of fixture.untouchable) expect(exists(path), path).toBe(true);

    // The report went with the clean: back home, the Disk Cleaner offers a new scan.
    await page.getByRole('button', { name: 'Back to all tools' }).click();
    await page.locator('.home-grid').waitFor();
    await page.getByRole('button', { name: 'Disk Cleaner', exact: true }).click();
    await page.getByRole('button', { name: 'Scan this device' }).waitFor();
    rmSync(fixture.root, { recursive: true, force: true });
  });

  it('selects every category, one of them longer than it draws, and deletes it all permanently', async () => {
    const j = await begin('permanent');
    const { page, fixture } = j;
    const figure = await openDiskCleaner(j, false);
    console.log(`[load] (second page) loaded and answered its first click in ${figure.toFixed(0)} ms`);
    const report = await scan(j, false);

    // A category far longer than its rows: 200 drawn, the rest counted, all of it selectable.
    await catHead(page, 'app_caches').locator('.cat-name').click();
    const caches = of(fixture, 'app_caches');
    await expect.poll(() => page.locator('.cat-entries .entry-row').count()).toBe(200);
    const more = page.locator('.cat-entries .cat-note');
    expect(await more.textContent()).toBe(`…and ${count(caches.length - 200)} more (still included when the category is selected)`);
    await box(page, NAMES.app_caches).click();
    await box(page, NAMES.junk_files).click();
    await expectBoxes(page, { app_caches: 'true', junk_files: 'true', logs: 'true', downloads: 'true' });
    const chosen = fixture.junk;
    await expectSelected(page, report.totalBytes);
    await more.scrollIntoViewIfNeeded();
    await shot(page, '07-results-long-category');

    await page.getByRole('button', { name: 'Clean', exact: true }).click();
    const dialog = page.getByRole('dialog');
    expect(await dialog.locator('.modal-subtitle').textContent()).toBe(`${count(chosen.length)} items selected. Choose what happens to them:`);
    await dialog.locator('.mode-option', { hasText: 'Delete permanently' }).click();
    const confirm = dialog.getByRole('button', { name: 'Delete permanently', exact: true });
    expect(await confirm.getAttribute('class')).toContain('btn-danger');
    await shot(page, '08-dialog-permanent');
    await confirm.click();
    await cleanAndWait(j, chosen);

    const freed = sum(chosen);
    expect(await page.locator('.complete h2').textContent()).toBe(`You've freed ${formatBytes(freed)} of space`);
    expect(await page.getByText('Space is reclaimed once you empty the Trash.').count()).toBe(0);
    await expectEquivalents(page, freed);
    await shot(page, '09-summary-permanent');

    // On disk: every reported item gone, not in any trash; the rest kept, the junk folders themselves too.
    const left = chosen.filter((i) => exists(i.path)).map((i) => i.path);
    expect(left.slice(0, 10)).toEqual([]);
    expect(trashContents(fixture.trash)).toEqual([]);
    for (const path of fixture.untouchable) expect(exists(path), path).toBe(true);
    for (const folder of ['cache/chromium/Default/Cache', 'tmp', 'data/xorg', 'home/Downloads']) {
      expect(exists(join(fixture.root, folder)), folder).toBe(true);
    }

    // The guard itself: a clean naming anything outside the fixture never reaches the back end
    // (and this one carries a wrong token besides).
    const probe = await page.evaluate(async (url) => {
      try {
        await fetch(url, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', 'X-Dustwick-Token': 'not-the-token' },
          body: JSON.stringify({ paths: ['/nonexistent/dw-e2e-guard-probe'], mode: 'permanent', scope: 'junk' }),
        });
        return 'sent';
      } catch {
        return 'stopped';
      }
    }, new URL('/ipc/clean_files', j.shell.url).href);
    expect(probe).toBe('stopped');
    expect(j.guard.refused).toHaveLength(1);
    rmSync(fixture.root, { recursive: true, force: true });
  });
  it('says plainly that nothing was removed, and why, when the chosen files went before the clean', async () => {
    const j = await begin('nothing');
    const { page, fixture } = j;
    await openDiskCleaner(j, false);
    await scan(j, false);
    // Another program tidied up meanwhile: every item of the default selection is gone.
    const chosen = of(fixture, 'logs', 'downloads');
    for (const item of chosen) rmSync(item.path, { recursive: true, force: true });

    const opener = page.getByRole('button', { name: 'Clean', exact: true });
    await opener.click();
    const dialog = page.getByRole('dialog');
    await dialog.locator('.mode-option', { hasText: 'Delete permanently' }).click();
    // The dialog holds the keyboard: Tab goes round its own buttons, never to the page behind.
    const focused = () => page.evaluate(() => document.activeElement?.closest('[role="dialog"]') !== null);
    for (let i = 0; i < 6; i += 1) {
      await page.keyboard.press('Tab');
      expect(await focused(), `after Tab ${i + 1}`).toBe(true);
    }
    await page.keyboard.press('Shift+Tab');
    expect(await focused()).toBe(true);
    expect(await page.locator('#root').getAttribute('inert')).toBe('');
    await page.keyboard.press('Escape');
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Clean');
    expect(await page.locator('#root').getAttribute('inert')).toBeNull();

    await opener.click();
    await dialog.locator('.mode-option', { hasText: 'Delete permanently' }).click();
    await dialog.getByRole('button', { name: 'Delete permanently', exact: true }).click();
    await page.getByRole('heading', { name: 'Nothing was removed' }).waitFor({ timeout: 60_000 });
    expect(j.guard.sent).toHaveLength(1);
    expect(await page.locator('.complete .warn-note').textContent()).toBe(
      `⚠ ${chosen.length} items couldn't be removed (no longer there).`,
    );
    expect(await page.getByRole('heading', { name: 'Cleaning complete' }).count()).toBe(0);
    expect(await page.locator('.complete svg, .equivalents').count()).toBe(0);
    await page.mouse.move(1000, 700);
    await shot(page, '10-summary-nothing-removed');

    // Nothing changed, so the report stays for another try.
    await page.getByRole('button', { name: 'Back to all tools' }).click();
    await page.getByRole('button', { name: 'Disk Cleaner', exact: true }).click();
    await page.locator('.results-body').waitFor();
    for (const path of fixture.untouchable) expect(exists(path), path).toBe(true);
    rmSync(fixture.root, { recursive: true, force: true });
  });
});
