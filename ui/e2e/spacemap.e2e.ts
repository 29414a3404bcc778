// The Space Map in a real browser: a made-up account mapped by the real back end, the overlay
// of what can be cleaned, a folder gone into, a tile picked on the map and moved to the trash,
// and the map shrunk without a rescan. Then the speed of the biggest map the page is sent:
// 50,000 nodes drawn, and folders gone into.

import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { SpaceFolder, SpaceNode, SpaceReport } from '../src/bridge/records';
import { formatBytes } from '../src/format/format';
import { countNodes, generatedTree, spaceReport } from '../src/testing/spaceNodes';
import { guardCleans } from './browser';
import { exists, trashContents } from './disk';
import { makeHome, type FolderFixture } from './folderFixture';
import { report } from './perf';
import { browserSuite } from './suite';

const suite = browserSuite('spacemap');
const KiB = 1024;
const MiB = 1024 * KiB;

/**
 * Real bytes (the map counts allocated blocks, so nothing sparse): media, documents and pictures,
 * and a thumbnail cache, which the junk table names, inside the home folder with the rest.
 */
function fillAccount(fx: FolderFixture) {
  fx.cache = join(fx.home, '.cache');
  fx.env.XDG_CACHE_HOME = fx.cache;
  const write = (path: string, bytes: number) => {
    mkdirSync(join(path, '..'), { recursive: true });
    writeFileSync(path, Buffer.alloc(bytes, 7));
  };
  const media = join(fx.home, 'Media');
  const files = {
    movie: join(media, 'movie.mkv'),
    show: join(media, 'show.mkv'),
    song: join(media, 'song.flac'),
    paper: join(media, 'paper.pdf'),
  };
  write(files.movie, 3 * MiB);
  write(files.show, 1536 * KiB);
  write(files.song, 800 * KiB);
  write(files.paper, 300 * KiB);
  for (let i = 0; i < 12; i += 1) write(join(fx.home, 'Documents', `letter-${i}.odt`), 24 * KiB + i * KiB);
  for (let i = 0; i < 6; i += 1) write(join(fx.home, 'Pictures', `IMG_${1000 + i}.jpg`), 180 * KiB);
  write(join(fx.cache, 'thumbnails', 'normal', 'thumb.png'), 2 * MiB);
  return files;
}

const painted = (page: Page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));
const rowNames = (page: Page) => page.locator('.space-row .space-name').evaluateAll((els) => els.map((e) => e.firstChild?.textContent ?? ''));

describe('the Space Map in Chromium against dustwick-web', () => {
  it('maps a folder, shows what can be cleaned, goes in, cleans a tile to the trash and shrinks without a rescan', async () => {
    const fx = makeHome(join(suite.scratch, 'journey'));
    const files = fillAccount(fx);
    const shell = await suite.startShell(fx);
    const page = await suite.context.newPage();
    const guard = await guardCleans(page, fx);
    const asked: string[] = [];
    page.on('request', (r) => {
      const command = /\/ipc\/(\w+)$/.exec(r.url())?.[1];
      if (command && /space/.test(command)) asked.push(command);
    });
    await page.goto(shell.url);
    await page.locator('.home-card', { hasText: 'Space Map' }).click();
    await page.getByRole('button', { name: 'Choose folder…' }).waitFor();
    await page.mouse.move(1000, 700);
    await suite.shot(page, 'space-01-launcher');

    // The home folder, where the chooser opens.
    await page.getByRole('button', { name: 'Choose folder…' }).click();
    const field = page.getByRole('textbox', { name: 'Folder path' });
    await expect.poll(() => field.inputValue()).toBe(fx.home);
    const reply = page.waitForResponse((r) => r.url().endsWith('/ipc/scan_space'), { timeout: 60_000 });
    await page.getByRole('dialog', { name: 'Choose a folder' }).getByRole('button', { name: 'Choose' }).click();
    const body = (await (await reply).json()) as { ok?: SpaceReport; error?: string };
    expect(body.error).toBeUndefined();
    const map = body.ok!;
    expect(map.root).toBe(fx.home);
    expect(map.fileCount).toBe(4 + 12 + 6 + 1);
    await page.locator('.space-results').waitFor();
    expect(await page.locator('.space-summary').textContent()).toContain(`under ${fx.home}.`);
    expect(await rowNames(page)).toEqual(expect.arrayContaining(['Media', '.cache', 'Pictures', 'Documents']));
    await page.mouse.move(1000, 700);
    await suite.shot(page, 'space-02-map');

    // What the junk table names is marked: the thumbnail cache's file.
    const marked = (tree: SpaceNode): string[] =>
      tree[0] === 0 ? (tree[5] ?? []).flatMap(marked) : tree[0] === 1 && tree[4] === 1 ? [tree[1]] : [];
    expect(marked(map.tree)).toEqual(['thumb.png']);
    await page.getByRole('switch', { name: 'Show what Dustwick can clean' }).click();
    expect(await page.locator('.space-legend li').first().textContent()).toBe('Junk Dustwick can clean');
    await suite.shot(page, 'space-03-overlay');
    await page.getByRole('switch', { name: 'Show what Dustwick can clean' }).click();

    // Into Media, from the list.
    await page.getByRole('button', { name: 'Media, open folder' }).click();
    await expect.poll(() => rowNames(page)).toEqual(['movie.mkv', 'show.mkv', 'song.flac', 'paper.pdf']);
    expect(await page.locator('.space-crumbs li').allTextContents()).toEqual(['home', 'Media']);
    const before = await page.locator('.space-folder-size').textContent();

    // The biggest file fills the map's top left corner: pointed at, it says what it is; clicked, it is picked.
    const canvas = await page.locator('.space-map').boundingBox();
    await page.mouse.move(canvas!.x + 20, canvas!.y + 20);
    await expect.poll(() => page.locator('.space-tooltip-path').textContent()).toBe(files.movie);
    expect(await page.locator('.space-tooltip').textContent()).toContain('3.00 MB');
    await suite.shot(page, 'space-04-drilled');
    await page.mouse.click(canvas!.x + 20, canvas!.y + 20);
    expect(await page.getByRole('checkbox', { name: 'Select movie.mkv' }).getAttribute('aria-checked')).toBe('true');
    expect(await page.locator('.selected-note').textContent()).toBe(`Selected: ${formatBytes(3 * MiB)}`);

    await page.getByRole('button', { name: 'Clean', exact: true }).click();
    expect(await page.getByRole('dialog').locator('.modal-subtitle').textContent()).toBe('1 item selected. Choose what happens to them:');
    await page.mouse.move(1000, 700);
    await suite.shot(page, 'space-05-clean-dialog');
    const scansBefore = asked.filter((c) => c === 'scan_space').length;
    const cleaned = page.waitForResponse((r) => r.url().endsWith('/ipc/clean_files'), { timeout: 60_000 });
    await page.getByRole('dialog').getByRole('button', { name: 'Move to Trash', exact: true }).click();
    // The clean's own answer first: when it fails, the reason is in it.
    expect(await (await cleaned).json()).toMatchObject({ ok: { deletedCount: 1, failedCount: 0 } });
    await page.getByRole('heading', { name: 'Cleaning complete' }).waitFor({ timeout: 60_000 });
    expect(guard.refused).toEqual([]);
    expect(guard.sent).toEqual([[files.movie]]);
    await suite.shot(page, 'space-06-complete');

    // The file is in the trash; the map, asked again for the folders on show, has lost it.
    expect(exists(files.movie)).toBe(false);
    expect(trashContents(fx.trash).map((t) => t.originalPath)).toEqual([files.movie]);
    await page.getByRole('button', { name: 'Back to the map' }).click();
    await expect.poll(() => rowNames(page)).toEqual(['show.mkv', 'song.flac', 'paper.pdf']);
    expect(await page.locator('.space-folder-size').textContent()).not.toBe(before);
    expect(asked.filter((c) => c === 'scan_space').length).toBe(scansBefore);
    expect(asked.filter((c) => c === 'space_children').length).toBeGreaterThanOrEqual(3);

    // Leaving the tool hands the map back.
    await page.getByRole('button', { name: 'Startup Items', exact: true }).click();
    await expect.poll(() => asked.includes('close_space_map')).toBe(true);
  });

  it('draws a map of 50,000 nodes and goes into its folders in time', async () => {
    const fx = makeHome(join(suite.scratch, 'speed'));
    const shell = await suite.startShell(fx);
    const tree = generatedTree(50_000);
    expect(countNodes(tree)).toBe(50_000);
    const byId = new Map<number, { path: string; tree: SpaceFolder }>();
    const index = (n: SpaceNode, path: string) => {
      if (n[0] !== 0) return;
      byId.set(n[4], { path, tree: n });
      for (const c of n[5] ?? []) index(c, `${path}/${String(c[1])}`);
    };
    index(tree, fx.home);
    // The page's part alone: the replies are the generated map, of the size the back end is held to.
    const mapReply = JSON.stringify({ ok: spaceReport(tree, { root: fx.home, map: 1, folderCount: byId.size }) });
    console.log(`[space] the 50,000-node reply is ${(mapReply.length / MiB).toFixed(2)} MB`);

    const page = await suite.context.newPage();
    await page.addInitScript(() => {
      const rec = { parsed: Number.NaN, painted: Number.NaN };
      (window as unknown as { __space: typeof rec }).__space = rec;
      const jsonFirst = Response.prototype.json;
      Response.prototype.json = async function json(this: Response) {
        const value: unknown = await jsonFirst.call(this);
        if (this.url.endsWith('/ipc/scan_space')) rec.parsed = performance.now();
        return value;
      };
      // Each time the results come (again): painted once the frame that shows them is done.
      let seen = false;
      new MutationObserver(() => {
        const shown = document.querySelector('.space-results') !== null;
        if (shown && !seen) requestAnimationFrame(() => setTimeout(() => (rec.painted = performance.now())));
        seen = shown;
      }).observe(document, { subtree: true, childList: true });
    });
    await page.route('**/ipc/scan_space', (route) => route.fulfill({ contentType: 'application/json', body: mapReply }));
    await page.route('**/ipc/space_children', (route) => {
      const { folder } = route.request().postDataJSON() as { folder: number };
      return route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: byId.get(folder) }) });
    });
    await page.goto(shell.url);
    await page.locator('.home-card', { hasText: 'Space Map' }).click();
    const record = () => page.evaluate(() => (window as unknown as { __space: { parsed: number; painted: number } }).__space);
    // Mapped three times: the reply read, laid out and drawn from nothing each time.
    const draws: number[] = [];
    for (let run = 0; run < 3; run += 1) {
      await page.evaluate(() => ((window as unknown as { __space: { painted: number } }).__space.painted = Number.NaN));
      await page.getByRole('button', { name: 'Choose folder…' }).click();
      await page.getByRole('dialog', { name: 'Choose a folder' }).getByRole('button', { name: 'Choose' }).click();
      await expect.poll(async () => (await record()).painted, { timeout: 30_000 }).not.toBeNaN();
      const rec = await record();
      draws.push(rec.painted - rec.parsed);
      if (run < 2) await page.getByRole('button', { name: 'Map another folder' }).click();
    }

    // Into each of the top folders from the held reply, into two of theirs, and back.
    const drills: number[] = [];
    const foldersOf = (f: SpaceFolder) => (f[5] ?? []).filter((c): c is SpaceFolder => c[0] === 0);
    const drill = async (folder: SpaceFolder) => {
      const ms = await page.evaluate(async (name) => {
        const open = Array.from(document.querySelectorAll<HTMLElement>('.space-open')).find((b) => b.textContent === name)!;
        const t0 = performance.now();
        open.click();
        await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
        return performance.now() - t0;
      }, folder[1]);
      expect(await page.locator('.space-crumbs li').last().textContent()).toBe(folder[1]);
      drills.push(ms);
    };
    const back = async () => {
      await page.getByRole('button', { name: 'Back', exact: true }).click();
      await painted(page);
    };
    for (const folder of foldersOf(tree).slice(0, 4)) {
      await drill(folder);
      for (const inner of foldersOf(folder).slice(0, 2)) {
        await drill(inner);
        await back();
      }
      await back();
    }
    await page.mouse.move(1000, 700);
    await suite.shot(page, 'space-07-50000-nodes');
    // Both printed before either is held to its target.
    expect.soft(() => report('Space Map, 50,000 nodes: first draw (from the reply read, three maps)', draws)).not.toThrow();
    report('Space Map, 50,000 nodes: a folder gone into', drills, 50);
  }, 180_000);
});
