// The two folder tools in a real browser against the real back end: choose a
// folder through the page's own chooser, scan, filter, select, clean (to the
// trash from Large & Old Files, permanently from the Duplicate Finder), land
// on the summary with the files really gone; and stop a running duplicate
// search. It also prints how long the biggest reports take to draw and to
// answer a tick.

import { rmSync, statfsSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { DuplicateReport, LargeFilesReport } from '../src/bridge/records';
import { fileName, formatBytes } from '../src/format/format';
import { guardCleans, type CleanGuard } from './browser';
import { exists, trashContents } from './disk';
import { insideFixture } from './fixture';
import { addDuplicates, addLargeFiles, addSlowDuplicates, makeHome, type FolderFixture } from './folderFixture';
import { note, report } from './perf';
import type { RunningShell } from './shell';
import { browserSuite } from './suite';

const TMPFS_MAGIC = 0x01021994;
const count = (n: number) => n.toLocaleString('en-US');
const sum = (xs: { bytes: number }[]) => xs.reduce((s, x) => s + x.bytes, 0);

const suite = browserSuite('folders');

interface Timings {
  /** When each scan command's reply began to arrive, */
  arrived: Record<string, number>;
  /** when it had arrived whole and was read, */
  parsed: Record<string, number>;
  /** and when its results view had been painted. */
  painted: Record<string, number>;
}

// Runs in the page before its own scripts.
function recordTimings() {
  const rec: Timings = { arrived: {}, parsed: {}, painted: {} };
  (window as unknown as { __folders: Timings }).__folders = rec;
  const scanOf = (url: string) => /\/ipc\/(scan_\w+)/.exec(url)?.[1];
  const fetchFirst = window.fetch.bind(window);
  window.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
    const response = await fetchFirst(input, init);
    const scan = scanOf(response.url);
    if (scan) rec.arrived[scan] = performance.now();
    return response;
  };
  const jsonFirst = Response.prototype.json;
  Response.prototype.json = async function json(this: Response) {
    const value: unknown = await jsonFirst.call(this);
    const scan = scanOf(this.url);
    if (scan) rec.parsed[scan] = performance.now();
    return value;
  };
  const views: Record<string, string> = { '.large-results': 'scan_large_files', '.dup-results': 'scan_duplicates' };
  new MutationObserver(() => {
    for (const [selector, name] of Object.entries(views)) {
      if (!(name in rec.painted) && document.querySelector(selector)) {
        rec.painted[name] = Number.NaN;
        requestAnimationFrame(() => setTimeout(() => (rec.painted[name] = performance.now())));
      }
    }
  }).observe(document, { subtree: true, childList: true });
}

interface Run {
  page: Page;
  fx: FolderFixture;
  shell: RunningShell;
  guard: CleanGuard;
}

async function begin(name: string, fill: (fx: FolderFixture) => void): Promise<Run> {
  const made = Date.now();
  const fx = makeHome(join(suite.scratch, name));
  fill(fx);
  console.log(`[${name}] fixture made in ${Date.now() - made} ms`);
  const shell = await suite.startShell(fx);
  const page = await suite.context.newPage();
  await page.addInitScript(recordTimings);
  const guard = await guardCleans(page, fx);
  await page.goto(shell.url);
  await page.locator('.home-grid').waitFor();
  return { page, fx, shell, guard };
}

const shot = suite.shot;
const chooser = (page: Page) => page.getByRole('dialog', { name: 'Choose a folder' });
const pathField = (page: Page) => page.getByRole('textbox', { name: 'Folder path' });
const optionTexts = (page: Page) => chooser(page).getByRole('option').allTextContents();

/**
 * Milliseconds from a scan's reply being read in the page to its results
 * painted; the time the reply took to arrive is printed beside it.
 */
async function renderTime(page: Page, command: string): Promise<number> {
  await expect.poll(() => page.evaluate((c) => (window as unknown as { __folders: Timings }).__folders.painted[c] ?? Number.NaN, command), {
    timeout: 30_000,
  }).not.toBeNaN();
  const rec = await page.evaluate(() => (window as unknown as { __folders: Timings }).__folders);
  console.log(`[perf] ${command}: the reply took ${(rec.parsed[command] - rec.arrived[command]).toFixed(0)} ms to arrive whole and be read`);
  return rec.painted[command] - rec.parsed[command];
}

/** Clicks a check box in the page and times the frame that shows the change; returns ms and the new state. */
function tick(page: Page, label: string): Promise<{ ms: number; checked: string | null }> {
  return page.evaluate(async (name) => {
    const find = () => document.querySelector<HTMLElement>(`[role="checkbox"][aria-label="${name}"]`);
    const t0 = performance.now();
    find()!.click();
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
    return { ms: performance.now() - t0, checked: find()?.getAttribute('aria-checked') ?? null };
  }, `Select ${label}`);
}

/** Leaves the screen and comes back: the held report is drawn afresh. Returns ms from the click to the results painted. */
function redraw(page: Page, screen: string, results: string): Promise<number> {
  return page.evaluate(
    async ([name, selector]) => {
      const nav = (label: string) => Array.from(document.querySelectorAll<HTMLElement>('.nav-item')).find((b) => b.textContent === label)!;
      const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
      nav('Startup Items').click();
      await painted();
      const t0 = performance.now();
      nav(name).click();
      while (!document.querySelector(selector)) await new Promise((resolve) => setTimeout(resolve));
      await painted();
      return performance.now() - t0;
    },
    [screen, results],
  );
}

describe('the folder tools in Chromium against dustwick-web', () => {
  it('Large & Old Files: chooses a folder in the page, filters, selects the videos and moves them to the trash', async () => {
    let media = { folder: '', files: [] as ReturnType<typeof addLargeFiles>['files'] };
    const { page, fx, guard } = await begin('large', (f) => (media = addLargeFiles(f, 540)));
    if (statfsSync(fx.root).type === TMPFS_MAGIC) {
      throw new Error(`${fx.root} is on tmpfs, where the desktop trash takes nothing; set DW_E2E_SCRATCH to a folder on a disk`);
    }
    await page.locator('.home-card', { hasText: 'Large & Old Files' }).click();
    expect(await page.locator('.tool-card:not(.droppable) .launcher-text').textContent()).toBe("Find the biggest files you haven't opened in a while.");

    // The chooser opens at the default scan root, the home folder.
    await page.getByRole('button', { name: 'Choose folder…' }).click();
    await expect.poll(() => pathField(page).inputValue()).toBe(fx.home);
    await expect.poll(() => optionTexts(page)).toEqual(["caf\ufffdcan't open", 'Media', '.cache']);
    await page.mouse.move(1000, 700);
    await shot(page, 'folders-01-chooser');
    await chooser(page).getByRole('option', { name: 'Media' }).click();
    await expect.poll(() => pathField(page).inputValue()).toBe(media.folder);
    expect(await optionTexts(page)).toEqual([...Array.from({ length: 8 }, (_, i) => `shelf-${i}`), 'small']);

    // The reply is held until the scanning launcher is captured; progress still arrives.
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    await page.route('**/ipc/scan_large_files', async (route) => {
      const response = await route.fetch();
      await held;
      await route.fulfill({ response });
    });
    const reply = page.waitForResponse((r) => r.url().endsWith('/ipc/scan_large_files'), { timeout: 30_000 });
    await chooser(page).getByRole('button', { name: 'Choose' }).click();
    await page.getByRole('button', { name: 'Stop' }).waitFor();
    await expect.poll(() => page.locator('.scan-path').textContent()).toMatch(/^(Looking through your files…|Looked at [\d,]+ files…)$/);
    await shot(page, 'folders-02-large-scanning');
    release();
    const body = (await (await reply).json()) as { ok?: LargeFilesReport; error?: string };
    await page.unroute('**/ipc/scan_large_files');
    expect(body.error).toBeUndefined();
    const got = body.ok!;

    // The report: the 500 biggest of the 540, largest first, with their kinds and ages.
    const kept = media.files.slice(0, 500);
    expect([got.root, got.scannedFiles, got.files.length, got.totalBytes]).toEqual([media.folder, 540 + 20 + 1200, 500, sum(kept)]);
    expect(got.files.map((f) => `${f.path} ${f.name} ${f.bytes} ${f.kind} ${f.modifiedDaysAgo}`)).toEqual(
      kept.map((f) => `${f.path} ${f.name} ${f.bytes} ${f.kind} ${f.modifiedDaysAgo}`),
    );

    const drawn = await renderTime(page, 'scan_large_files');
    expect(await page.locator('.dup-summary').textContent()).toBe(
      `Looked at ${count(1760)} files in ${media.folder}. The 500 biggest add up to ${formatBytes(sum(kept))}.`,
    );
    // Only the rows near view are drawn; scrolled to the end, the last file is.
    expect(await page.locator('.file-row').count()).toBeLessThan(60);
    expect(await page.locator('.file-row').first().evaluate((r) => r.getBoundingClientRect().height)).toBe(58);
    await page.locator('main.content').evaluate((c) => (c.scrollTop = c.scrollHeight));
    await expect.poll(() => page.locator('.file-row').last().getAttribute('title')).toBe(kept[499].path);
    await page.locator('main.content').evaluate((c) => (c.scrollTop = 0));
    await expect.poll(() => page.locator('.file-row').first().getAttribute('title')).toBe(kept[0].path);

    const ticks: number[] = [];
    for (const f of kept.slice(0, 3)) {
      for (const want of ['true', 'false']) {
        const t = await tick(page, f.name);
        expect(t.checked).toBe(want);
        ticks.push(t.ms);
      }
    }
    const redrawn = [await redraw(page, 'Large & Old Files', '.large-results'), await redraw(page, 'Large & Old Files', '.large-results')];
    note('Large & Old Files, 500 files: results drawn after the scan (the first time, from the reply read)', drawn);
    report('Large & Old Files, 500 files: results drawn (after the reply was read, then coming back to the screen twice)', [drawn, ...redrawn]);
    report('Large & Old Files, 500 files: a tick shown', ticks);

    // Down the list by keyboard, far past the rows drawn at first: each next row is there in time.
    await page.getByRole('checkbox', { name: `Select ${kept[0].name}`, exact: true }).focus();
    for (let i = 0; i < 80; i += 1) await page.keyboard.press('ArrowDown');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe(`Select ${kept[80].name}`);
    await page.locator('main.content').evaluate((c) => (c.scrollTop = 0));

    // Filters, and "Select all shown" under Video: only the videos stay selected under All.
    const old = kept.filter((f) => f.modifiedDaysAgo >= 180);
    await page.getByRole('button', { name: 'Untouched 6+ months' }).click();
    const drawnHeight = await page.locator('.file-table').evaluate((t) => t.getBoundingClientRect().height);
    expect(drawnHeight).toBe(62 * old.length);
    const videos = kept.filter((f) => f.kind === 'Video');
    const oldDoc = old.find((f) => f.kind !== 'Video')!;
    expect((await tick(page, oldDoc.name)).checked).toBe('true');
    await page.getByRole('button', { name: 'Video', exact: true }).click();
    const drawnVideos = await page.locator('.file-row .file-name').allTextContents();
    expect(drawnVideos).toEqual(videos.slice(0, drawnVideos.length).map((f) => f.name));
    expect(await page.locator('.file-table').evaluate((t) => t.getBoundingClientRect().height)).toBe(62 * videos.length);
    await page.getByRole('button', { name: 'Select all shown' }).click();
    await page.getByRole('button', { name: 'All (500)' }).click();
    // The file ticked before, hidden under Video, is no longer selected: only the videos are.
    const ticked = await page.locator('.file-row').evaluateAll((rows) =>
      rows.filter((r) => r.querySelector('[role="checkbox"]')!.getAttribute('aria-checked') === 'true').map((r) => r.getAttribute('title')),
    );
    expect(ticked.length).toBeGreaterThan(0);
    expect(ticked.every((p) => videos.some((v) => v.path === p))).toBe(true);
    expect(await page.getByRole('checkbox', { name: `Select ${oldDoc.name}` }).getAttribute('aria-checked')).toBe('false');
    expect(await page.locator('.selected-note').textContent()).toBe(`Selected: ${formatBytes(sum(videos))}`);
    await page.getByRole('button', { name: 'Video', exact: true }).click();
    await page.mouse.move(1000, 700);
    await shot(page, 'folders-03-large-results');

    await page.getByRole('button', { name: 'Clean', exact: true }).click();
    const dialog = page.getByRole('dialog');
    expect(await dialog.locator('.modal-subtitle').textContent()).toBe(`${videos.length} items selected. Choose what happens to them:`);
    await dialog.getByRole('button', { name: 'Move to Trash', exact: true }).click();
    await page.getByRole('heading', { name: 'Cleaning complete' }).waitFor({ timeout: 60_000 });
    expect(guard.refused).toEqual([]);
    expect(guard.sent).toEqual([videos.map((f) => f.path)]);
    expect(await page.locator('.complete h2').textContent()).toBe(`You've sent ${formatBytes(sum(videos))} to the Trash`);
    await shot(page, 'folders-04-large-summary-trash');

    const trashed = trashContents(fx.trash);
    for (const f of videos) {
      expect(exists(f.path), f.path).toBe(false);
      expect(trashed.some((t) => t.originalPath === f.path), `${f.path} in the trash`).toBe(true);
    }
    expect(trashed).toHaveLength(videos.length);
    for (const f of media.files.filter((x) => x.kind !== 'Video')) expect(exists(f.path), f.path).toBe(true);
    for (const path of fx.untouchable) expect(exists(path), path).toBe(true);

    // The report went with the clean.
    await page.getByRole('button', { name: 'Back to all tools' }).click();
    await page.getByRole('button', { name: 'Large & Old Files', exact: true }).click();
    await page.getByRole('button', { name: 'Choose folder…' }).waitFor();
    rmSync(fx.root, { recursive: true, force: true });
  });

  it('Duplicate Finder: 1,000 sets of up to 50 copies, chosen by keyboard, auto-selected and deleted permanently', async () => {
    let photos = { folder: '', sets: [] as ReturnType<typeof addDuplicates>['sets'] };
    const { page, fx, guard } = await begin('duplicates', (f) => (photos = addDuplicates(f, 1000)));
    await page.locator('.home-card', { hasText: 'Duplicate Finder' }).click();
    await page.getByRole('button', { name: 'Choose folder…' }).click();
    const list = chooser(page).getByRole('listbox', { name: 'Folders' });
    await expect.poll(() => optionTexts(page)).toEqual(["caf\ufffdcan't open", 'Photos', '.cache']);
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute('role'))).toBe('listbox');
    // The highlight starts on the first folder that can be opened.
    expect(await list.getByRole('option', { selected: true }).textContent()).toBe('Photos');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowUp');
    expect(await list.getByRole('option', { selected: true }).textContent()).toBe('Photos');
    await page.keyboard.press('Enter');
    await expect.poll(() => pathField(page).inputValue()).toBe(photos.folder);
    const reply = page.waitForResponse((r) => r.url().endsWith('/ipc/scan_duplicates'), { timeout: 60_000 });
    await chooser(page).getByRole('button', { name: 'Choose' }).click();
    const answered = await reply;
    // Read here only once the page has drawn it: carrying the report over to the test takes the
    // browser's time, and would be counted as the page's.
    const drawn = await renderTime(page, 'scan_duplicates');
    const body = (await answered.json()) as { ok?: DuplicateReport; error?: string };
    expect(body.error).toBeUndefined();
    const got = body.ok!;

    // Exactly the made sets, the odd files of a set's size in none of them.
    const odd = fx.untouchable.length;
    const copies = photos.sets.reduce((s, g) => s + g.paths.length, 0);
    const wasted = photos.sets.reduce((s, g) => s + g.bytesEach * (g.paths.length - 1), 0);
    expect([got.root, got.scannedFiles, got.groups.length, got.wastedBytes]).toEqual([photos.folder, copies + odd, 1000, wasted]);
    const bySize = new Map(photos.sets.map((g) => [g.bytesEach, g.paths]));
    for (const g of got.groups) expect(g.paths, `set of ${g.bytesEach} bytes`).toEqual(bySize.get(g.bytesEach));

    expect(await page.locator('.dup-summary').textContent()).toBe(
      `Scanned ${count(copies + odd)} files in ${photos.folder}. 1,000 duplicate sets, ${formatBytes(wasted)} wasted.`,
    );
    expect(await page.locator('.selected-note').textContent()).toBe('Selected: 0 B');
    // Only the sets near view are drawn, each as high as the list was laid out with.
    const groups = page.locator('.dup-group');
    expect(await groups.count()).toBeLessThan(60);
    const first = got.groups[0];
    expect(await groups.first().evaluate((g) => g.getBoundingClientRect().height)).toBe(66 - 10 + 30 * first.paths.length);
    expect(await groups.first().locator('.keep-tag').count()).toBe(first.paths.length);

    const ticks: number[] = [];
    for (const path of first.paths.slice(1, 4)) {
      for (const want of ['true', 'false']) {
        const t = await tick(page, path);
        expect(t.checked).toBe(want);
        ticks.push(t.ms);
      }
    }
    const redrawn = [await redraw(page, 'Duplicate Finder', '.dup-results'), await redraw(page, 'Duplicate Finder', '.dup-results')];
    note('Duplicate Finder, 1,000 sets of up to 50 copies: results drawn after the scan (the first time, from the reply read)', drawn);
    report('Duplicate Finder, 1,000 sets of up to 50 copies: results drawn (after the reply was read, then coming back to the screen twice)', [drawn, ...redrawn]);
    report('Duplicate Finder, 1,000 sets of up to 50 copies: a tick shown', ticks);

    // Every copy of the first set but one can be ticked; the last stays off.
    for (const path of first.paths) await tick(page, path);
    const states = await groups.first().getByRole('checkbox').evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-checked')));
    expect(states).toEqual([...Array(first.paths.length - 1).fill('true'), 'false']);
    expect(await page.locator('.selected-note').textContent()).toBe(`Selected: ${formatBytes(first.bytesEach * (first.paths.length - 1))}`);

    // "Auto-select copies" keeps every first copy, the one ticked above included.
    await page.getByRole('button', { name: 'Auto-select copies' }).click();
    expect(await page.locator('.selected-note').textContent()).toBe(`Selected: ${formatBytes(wasted)}`);
    const firstState = await groups.first().getByRole('checkbox').evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-checked')));
    expect(firstState).toEqual(['false', ...Array(first.paths.length - 1).fill('true')]);
    await page.mouse.move(1000, 700);
    await shot(page, 'folders-05-dup-results');

    // Scrolled to the end, the last set is drawn.
    await page.locator('main.content').evaluate((c) => (c.scrollTop = c.scrollHeight));
    const last = got.groups[got.groups.length - 1];
    await expect.poll(() => groups.last().locator('.dup-group-name').textContent()).toBe(fileName(last.paths[0]));
    await page.locator('main.content').evaluate((c) => (c.scrollTop = 0));
    await expect.poll(() => groups.first().locator('.dup-group-name').textContent()).toBe(fileName(first.paths[0]));

    await page.getByRole('button', { name: 'Clean', exact: true }).click();
    const dialog = page.getByRole('dialog');
    expect(await dialog.locator('.modal-subtitle').textContent()).toBe(`${count(copies - 1000)} items selected. Choose what happens to them:`);
    await dialog.locator('.mode-option', { hasText: 'Delete permanently' }).click();
    await dialog.getByRole('button', { name: 'Delete permanently', exact: true }).click();
    await page.getByRole('heading', { name: 'Cleaning complete' }).waitFor({ timeout: 120_000 });
    expect(guard.refused).toEqual([]);
    expect(guard.sent).toHaveLength(1);
    expect(guard.sent[0]).toHaveLength(copies - 1000);
    expect(guard.sent[0].every((p) => insideFixture(fx, p))).toBe(true);
    expect(await page.locator('.complete h2').textContent()).toBe(`You've freed ${formatBytes(wasted)} of space`);
    await shot(page, 'folders-06-dup-summary-permanent');

    for (const g of photos.sets) {
      expect(exists(g.paths[0]), g.paths[0]).toBe(true);
      const left = g.paths.slice(1).filter(exists);
      expect(left, `copies left of the ${g.bytesEach}-byte set`).toEqual([]);
    }
    for (const path of fx.untouchable) expect(exists(path), path).toBe(true);
    expect(trashContents(fx.trash)).toEqual([]);
    rmSync(fx.root, { recursive: true, force: true });
  });

  it('Duplicate Finder: Stop ends a running search, and the launcher comes back idle', async () => {
    let folder = '';
    const { page, fx } = await begin('stop', (f) => (folder = addSlowDuplicates(f)));
    await page.locator('.home-card', { hasText: 'Duplicate Finder' }).click();

    // A browser tells the page nothing of where a dropped folder lies: the card offers no drop,
    // takes no drag, and a drop on it anyway says why nothing happens.
    const card = page.locator('.tool-card');
    expect(await card.getAttribute('class')).toBe('tool-card');
    expect(await page.locator('.launcher-text').textContent()).toBe('Find duplicate files in a folder. Choose one below.');
    const files = await page.evaluateHandle(() => new DataTransfer());
    await card.dispatchEvent('dragenter', { dataTransfer: files });
    await card.dispatchEvent('dragover', { dataTransfer: files });
    expect(await card.getAttribute('class')).toBe('tool-card');
    await card.dispatchEvent('drop', { dataTransfer: files });
    expect(await page.locator('.launcher-note').textContent()).toBe('This window does not tell Dustwick where a dropped folder is. Use "Choose folder…" instead.');
    await page.mouse.move(1000, 700);
    await shot(page, 'folders-00-dup-launcher-drop-note');

    await page.getByRole('button', { name: 'Choose folder…' }).click();
    await expect.poll(() => pathField(page).inputValue()).toBe(fx.home);
    // A typed path is checked, then chosen.
    await pathField(page).fill(`${folder}/`);
    const reply = page.waitForResponse((r) => r.url().endsWith('/ipc/scan_duplicates'), { timeout: 60_000 });
    await chooser(page).getByRole('button', { name: 'Choose' }).click();
    await page.getByRole('button', { name: 'Stop' }).waitFor();
    const label = () => page.locator('.scan-path').textContent();
    expect(await label()).toMatch(/^(Listing files…( [\d,]+)?|Comparing [\d,]+ \/ [\d,]+)$/);
    // The big files are read in full without reports, so the label may stay at the listing.
    await expect.poll(label, { timeout: 3_000 }).toMatch(/^Comparing/).catch(() => {});
    await shot(page, 'folders-07-dup-scanning');

    const stopped = Date.now();
    await page.getByRole('button', { name: 'Stop' }).click();
    const body = (await (await reply).json()) as { ok?: unknown; error?: string };
    console.log(`[stop] the search ended ${Date.now() - stopped} ms after Stop`);
    expect(body).toEqual({ error: 'operation cancelled' });
    await page.getByRole('button', { name: 'Choose folder…' }).waitFor();
    expect(await page.locator('.dup-results').count()).toBe(0);
    expect(await page.locator('.orb .icon').count()).toBe(1);
    for (const path of fx.untouchable) expect(exists(path), path).toBe(true);
    rmSync(fx.root, { recursive: true, force: true });
  });
});
