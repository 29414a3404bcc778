// The Disk Cleaner with the largest report it meets: four categories of
// 20,000 entries each, scanned from real files by the real back end. It prints
// how long the report takes to draw, a category to open and a tick to show,
// and fails only at five times the target, so a busy machine's spike does not.

import { mkdirSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { JunkReport } from '../src/bridge/records';
import { makeHome, type FolderFixture } from './folderFixture';
import { note, report } from './perf';
import { browserSuite } from './suite';

const PER_CATEGORY = 20_000;
const NAMES = ['Application caches', 'Junk & temporary files', 'Logs', 'Incomplete downloads'];

// 80,000 files: removing them takes a while on a busy disk.
const suite = browserSuite('largest', { removeScratchWithin: 180_000 });

/** 20,000 old files in one location of each category, of sizes that tie often. */
function fillJunk(fx: FolderFixture) {
  const folders = [
    join(fx.env.XDG_CACHE_HOME!, 'thumbnails'),
    fx.env.TMPDIR!,
    join(fx.env.XDG_DATA_HOME!, 'xorg'),
    join(fx.home, 'Downloads'),
  ];
  const names = ['thumb-%.png', 'build-%.tmp', 'Xorg.%.log', 'file-%.part'];
  const old = Date.now() / 1000 - 86_400;
  folders.forEach((folder, c) => {
    mkdirSync(folder, { recursive: true });
    for (let i = 0; i < PER_CATEGORY; i += 1) {
      const path = join(folder, names[c].replace('%', String(i)));
      writeFileSync(path, Buffer.alloc(1 + ((i * 7919) % 512)));
      utimesSync(path, old, old);
    }
  });
}

// Runs in the page before its own scripts: when the scan's reply was read and when the results were painted.
function recordTimings() {
  const rec = { parsed: Number.NaN, painted: Number.NaN };
  (window as unknown as { __largest: typeof rec }).__largest = rec;
  const jsonFirst = Response.prototype.json;
  Response.prototype.json = async function json(this: Response) {
    const value: unknown = await jsonFirst.call(this);
    if (this.url.endsWith('/ipc/scan_junk')) rec.parsed = performance.now();
    return value;
  };
  let seen = false;
  new MutationObserver(() => {
    if (!seen && document.querySelector('.results-body')) {
      seen = true;
      requestAnimationFrame(() => setTimeout(() => (rec.painted = performance.now())));
    }
  }).observe(document, { subtree: true, childList: true });
}

/** Clicks an element and times the frame that shows the change. */
function timedClick(page: Page, selector: string, index = 0): Promise<number> {
  return page.evaluate(
    async ([sel, i]) => {
      const t0 = performance.now();
      document.querySelectorAll<HTMLElement>(sel as string)[i as number].click();
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
      return performance.now() - t0;
    },
    [selector, index],
  );
}

/** Leaves the screen and comes back: the held report is drawn afresh. Returns ms from the click to the results painted. */
function redraw(page: Page): Promise<number> {
  return page.evaluate(async () => {
    const nav = (label: string) => Array.from(document.querySelectorAll<HTMLElement>('.nav-item')).find((b) => b.textContent === label)!;
    const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
    nav('Startup Items').click();
    await painted();
    const t0 = performance.now();
    nav('Disk Cleaner').click();
    while (!document.querySelector('.results-body')) await new Promise((resolve) => setTimeout(resolve));
    await painted();
    return performance.now() - t0;
  });
}

describe('the Disk Cleaner with its largest report in Chromium against dustwick-web', () => {
  it('draws 4 categories of 20,000 entries, opens them and answers ticks in time', async () => {
    const fx = makeHome(join(suite.scratch, 'home'));
    const made = Date.now();
    fillJunk(fx);
    console.log(`[largest] fixture made in ${Date.now() - made} ms`);
    const shell = await suite.startShell(fx);
    const page = await suite.context.newPage();
    await page.addInitScript(recordTimings);
    await page.goto(shell.url);
    await page.locator('.home-card', { hasText: 'Disk Cleaner' }).click();
    const reply = page.waitForResponse((r) => r.url().endsWith('/ipc/scan_junk'), { timeout: 60_000 });
    await page.getByRole('button', { name: 'Scan this device' }).click();
    const answered = await reply;
    await expect.poll(() => page.evaluate(() => (window as unknown as { __largest: { painted: number } }).__largest.painted), {
      timeout: 30_000,
    }).not.toBeNaN();
    // Read here only once the page has drawn it: carrying 80,000 entries over to the test takes the
    // browser's time, and would be counted as the page's.
    const body = (await answered.json()) as { ok?: JunkReport; error?: string };
    expect(body.error).toBeUndefined();
    expect(body.ok!.categories.map((c) => [c.name, c.entries.length])).toEqual(NAMES.map((n) => [n, PER_CATEGORY]));
    const rec = await page.evaluate(() => (window as unknown as { __largest: { parsed: number; painted: number } }).__largest);
    const drawn = [rec.painted - rec.parsed, await redraw(page), await redraw(page)];

    const ticks: number[] = [];
    for (let c = 0; c < 4; c += 1) {
      for (let twice = 0; twice < 2; twice += 1) ticks.push(await timedClick(page, '.cat-head [role="checkbox"]', c));
    }
    const opened: number[] = [];
    for (let c = 0; c < 4; c += 1) {
      opened.push(await timedClick(page, '.cat-head .cat-name', c));
      await expect.poll(() => page.locator('.cat-entries .entry-row').count()).toBe(200);
      // A tick on one entry of a category of 20,000.
      for (let twice = 0; twice < 2; twice += 1) ticks.push(await timedClick(page, '.cat-entries .entry-row [role="checkbox"]', 0));
      await suite.shot(page, `largest-category-${c + 1}`);
      opened.push(await timedClick(page, '.cat-head .cat-name', c));
    }
    note('Disk Cleaner, 4 categories of 20,000: results drawn after the scan (the first time, from the reply read)', drawn[0]);
    report('Disk Cleaner, 4 categories of 20,000: results drawn (after the reply was read, then coming back to the screen twice)', drawn);
    report('Disk Cleaner, 4 categories of 20,000: a category opened or closed', opened);
    report('Disk Cleaner, 4 categories of 20,000: a tick shown', ticks);
  }, 300_000);
});
