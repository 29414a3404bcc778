// "Save space, keep every file" in a real browser against the real back end,
// on file systems made for the journey (loop devices, as root): a Btrfs with
// shared blocks and an ext4 with hard links only, mounted inside the home
// folder, and one set whose copies lie on both, which nothing can merge. The
// journey scans the home folder, offers each case, merges, and checks the
// disk: every path there with its bytes, link counts, and the free space the
// file system gained.

import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, statfsSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, describe, expect, it } from 'vitest';
import type { DuplicateReport } from '../src/bridge/records';
import { makeHome } from './folderFixture';
import { browserSuite } from './suite';

const suite = browserSuite('merge');
const MiB = 1_048_576;
const root = typeof process.getuid === 'function' && process.getuid() === 0;

/** Bytes of their own per set, written out (never copied: a copy may already share blocks). */
const bytesOf = (seed: number, size: number) => {
  const b = Buffer.alloc(size);
  for (let i = 0; i < size; i += 1) b[i] = (i * 31 + seed * 7 + (i >> 12)) & 0xff;
  return b;
};

const mounted: { point: string; device: string }[] = [];

/** Formats an image of `kind` in the scratch folder and mounts it on `point`. */
function mountVolume(image: string, point: string, kind: 'btrfs' | 'ext4', mib: number) {
  execFileSync('truncate', ['-s', `${mib}M`, image]);
  execFileSync(kind === 'btrfs' ? 'mkfs.btrfs' : 'mkfs.ext4', kind === 'btrfs' ? ['-q', '-f', image] : ['-q', '-F', image]);
  const device = execFileSync('losetup', ['--find', '--show', image]).toString().trim();
  mkdirSync(point, { recursive: true });
  execFileSync('mount', [device, point]);
  mounted.push({ point, device });
}

afterAll(() => {
  for (const { point, device } of mounted.splice(0).reverse()) {
    try {
      execFileSync('umount', [point]);
    } catch {
      execFileSync('umount', ['-l', point]);
    }
    execFileSync('losetup', ['-d', device]);
  }
});

const freeBytes = (path: string) => {
  execFileSync('sync');
  const s = statfsSync(path);
  return s.bavail * s.bsize;
};

const box = (page: Page, path: string) => page.getByRole('checkbox', { name: `Select ${path}`, exact: true });
const dialog = (page: Page) => page.getByRole('dialog');

describe('saving space while keeping every file, in Chromium against dustwick-web', () => {
  it.skipIf(!root)('offers shared blocks on Btrfs, hard links on request on ext4, nothing across devices, and frees the space', async () => {
    const fx = makeHome(join(suite.scratch, 'merge'));
    const photos = join(fx.home, 'Photos');
    const archive = join(fx.home, 'Archive');
    mountVolume(join(suite.scratch, 'photos.img'), photos, 'btrfs', 320);
    mountVolume(join(suite.scratch, 'archive.img'), archive, 'ext4', 96);

    // Three sets on Btrfs (four copies each), one on ext4 (three copies), one across the two.
    const btrfsSets = [6, 5, 4].map((mib, s) =>
      Array.from({ length: 4 }, (_, i) => join(photos, `album${s}`, `shot-${i}.raw`)).map((p) => ({ p, bytes: bytesOf(s, mib * MiB) })),
    );
    const ext4Set = Array.from({ length: 3 }, (_, i) => join(archive, `copy-${i}.iso`)).map((p) => ({ p, bytes: bytesOf(9, 3 * MiB) }));
    const across = [join(archive, 'also.bin'), join(photos, 'also.bin')].map((p) => ({ p, bytes: bytesOf(11, 2 * MiB) }));
    for (const f of [...btrfsSets.flat(), ...ext4Set, ...across]) {
      mkdirSync(join(f.p, '..'), { recursive: true });
      writeFileSync(f.p, f.bytes);
    }

    const shell = await suite.startShell(fx);
    const page = await suite.context.newPage();
    await page.goto(shell.url);
    await page.locator('.home-card', { hasText: 'Duplicate Finder' }).click();
    await page.getByRole('button', { name: 'Choose folder…' }).click();
    const chooser = page.getByRole('dialog', { name: 'Choose a folder' });
    await expect.poll(() => chooser.getByRole('textbox', { name: 'Folder path' }).inputValue()).toBe(fx.home);
    const reply = page.waitForResponse((r) => r.url().endsWith('/ipc/scan_duplicates'), { timeout: 60_000 });
    await chooser.getByRole('button', { name: 'Choose' }).click();
    const report = ((await (await reply).json()) as { ok: DuplicateReport }).ok;
    expect(report.groups.map((g) => g.paths.length)).toEqual([4, 4, 4, 3, 2]);
    await page.locator('.dup-results').waitFor();

    const merge = page.getByRole('button', { name: 'Save space, keep every file' });
    expect(await merge.isDisabled()).toBe(true);

    // Across two devices: nothing applies, and the dialog says why.
    await box(page, across[1].p).click();
    await merge.click();
    await dialog(page).getByText('Not available here: different devices.').waitFor();
    expect(await dialog(page).getByRole('button', { name: 'Save space' }).isDisabled()).toBe(true);
    await page.mouse.move(1000, 700);
    await suite.shot(page, 'merge-01-not-available');
    await page.keyboard.press('Escape');
    await box(page, across[1].p).click();

    // On ext4: hard links, only once asked for, under the warning; by keyboard.
    for (const f of ext4Set.slice(1)) await box(page, f.p).click();
    await merge.focus();
    await page.keyboard.press('Enter');
    await dialog(page).getByText('Hard links, only if you ask').waitFor();
    expect(await dialog(page).getByRole('button', { name: 'Save space' }).isDisabled()).toBe(true);
    await suite.shot(page, 'merge-02-hard-links');
    await dialog(page).getByRole('checkbox', { name: 'Use hard links' }).focus();
    await page.keyboard.press('Space');
    await dialog(page).getByRole('button', { name: 'Save space' }).click();
    await page.getByRole('heading', { name: 'Space saved' }).waitFor({ timeout: 30_000 });
    await dialog(page).getByRole('button', { name: 'Done' }).click();
    const keptLinks = statSync(ext4Set[0].p);
    expect(keptLinks.nlink).toBe(3);
    for (const f of ext4Set) {
      expect(statSync(f.p).ino).toBe(keptLinks.ino);
      expect(readFileSync(f.p).equals(f.bytes)).toBe(true);
    }

    // On Btrfs: shared blocks, each path with its own mode and times.
    const before = btrfsSets.flat().map((f) => statSync(f.p));
    const freeBefore = freeBytes(photos);
    for (const set of btrfsSets) for (const f of set.slice(1)) await box(page, f.p).click();
    await merge.click();
    await dialog(page).getByText('Shared blocks').waitFor();
    await suite.shot(page, 'merge-03-shared-blocks');
    await dialog(page).getByRole('button', { name: 'Save space' }).click();
    await page.getByRole('heading', { name: 'Space saved' }).waitFor({ timeout: 30_000 });
    const gainText = await dialog(page).locator('.merge-gain').textContent();
    await suite.shot(page, 'merge-04-space-saved');
    const gained = freeBytes(photos) - freeBefore;
    const copiesBytes = 3 * (6 + 5 + 4) * MiB;
    expect(gained).toBeGreaterThan(copiesBytes * 0.9);
    expect(gainText).toMatch(/^\d+(\.\d+)? MB freed on disk, as the file system reports it\.$/);
    btrfsSets.flat().forEach((f, i) => {
      const now = statSync(f.p);
      expect(readFileSync(f.p).equals(f.bytes)).toBe(true);
      expect([now.nlink, now.mode, now.mtimeMs, now.ino]).toEqual([1, before[i].mode, before[i].mtimeMs, before[i].ino]);
    });
    await dialog(page).getByRole('button', { name: 'Done' }).click();
    expect(await page.locator('.dup-path').count()).toBe(17);
  }, 180_000);
});
