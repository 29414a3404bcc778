// A made-up user account on disk for the junk scan to find: every folder the
// back end looks at lives under one root, with old files it must report,
// recent ones it must leave out, and things beside them it must never touch.

import { closeSync, mkdirSync, openSync, symlinkSync, utimesSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { makeAccount, sparseFile } from './account';

/** One thing the scan should report, as the back end measures it. */
export interface JunkItem {
  category: CategoryId;
  path: string;
  name: string;
  bytes: number;
  files: number;
  isDir: boolean;
}

export type CategoryId = 'app_caches' | 'junk_files' | 'logs' | 'downloads';

export interface Fixture {
  /** Every path of the run lies below this real (link-free) folder. */
  root: string;
  /** The environment the back end runs with. */
  env: Record<string, string>;
  /** Stand-ins mounted over the system's shared folders while the back end runs. */
  sharedTemp: string;
  crashReports: string;
  trash: string;
  /** What the scan must report, in no particular order. */
  junk: JunkItem[];
  /** Files and folders that no clean of this journey may remove. */
  untouchable: string[];
}

/**
 * Browser caches in use: files written in the last minutes, which the scan
 * lists and leaves out. Listing them takes the scan a visible while, without
 * adding to the report.
 */
const BUSY_CACHES = ['google-chrome/Default/Cache', 'chromium/Default/Cache', 'microsoft-edge/Default/Cache', 'BraveSoftware/Brave-Browser/Default/Cache'];
const FRESH_FILES_PER_CACHE = 15_000;
/** The shader cache's folders: more than a category draws as rows. */
export const SHADER_FOLDERS = 220;

const HOUR_AGO = (Date.now() - 3_600_000) / 1000;

function write(path: string, bytes: number, opts: { recent?: boolean } = {}): void {
  mkdirSync(dirname(path), { recursive: true });
  if (bytes > 1 << 20) sparseFile(path, bytes);
  else writeFileSync(path, Buffer.alloc(bytes, 0x5a));
  // The back end leaves out what changed in the last ten minutes.
  if (!opts.recent) utimesSync(path, HOUR_AGO, HOUR_AGO);
}

export function makeFixture(where: string): Fixture {
  const account = makeAccount(where, { userDirs: 'XDG_DESKTOP_DIR="$HOME/Desktop"\nXDG_DOWNLOAD_DIR="$HOME/Downloads"\n' });
  const { home, cache, data, tmp, junk, untouchable } = account;
  const downloads = join(home, 'Downloads');
  mkdirSync(downloads);

  // A cache's entries are named with the program that owns the cache.
  const nameOf = (path: string, owner?: string) => {
    const base = path.slice(path.lastIndexOf('/') + 1);
    return owner ? `${owner}: ${base}` : base;
  };
  const file = (category: CategoryId, path: string, bytes: number, owner?: string) => {
    write(path, bytes);
    junk.push({ category, path, name: nameOf(path, owner), bytes, files: 1, isDir: false });
  };
  const folder = (category: CategoryId, path: string, files: [string, number][], owner?: string) => {
    for (const [rel, bytes] of files) write(join(path, rel), bytes);
    const bytes = files.reduce((sum, [, b]) => sum + b, 0);
    junk.push({ category, path, name: nameOf(path, owner), bytes, files: files.length, isDir: true });
  };
  const keep = (path: string, bytes: number, opts: { recent?: boolean } = {}) => {
    write(path, bytes, opts);
    untouchable.push(path);
  };

  // Application caches: browser caches busy being written with a few old
  // files among the new, thumbnails, and a shader cache of many folders.
  for (const rel of BUSY_CACHES) {
    const dir = join(cache, rel);
    mkdirSync(dir, { recursive: true });
    for (let i = 0; i < FRESH_FILES_PER_CACHE; i += 1) closeSync(openSync(join(dir, `f_${String(i).padStart(6, '0')}`), 'w'));
    untouchable.push(join(dir, 'f_000000'));
  }
  file('app_caches', join(cache, 'google-chrome/Default/Cache/data_1'), 187_432_960, 'Google Chrome');
  file('app_caches', join(cache, 'google-chrome/Default/Cache/index'), 24_576, 'Google Chrome');
  folder('app_caches', join(cache, 'google-chrome/Default/Code Cache/js'), [
    ['index', 12_288],
    ['index-dir/the-real-index', 1_024],
    ['a1b2c3_0', 61_341_696],
  ], 'Google Chrome');
  file('app_caches', join(cache, 'chromium/Default/Cache/data_0'), 8_192, 'Chromium');
  folder('app_caches', join(cache, 'microsoft-edge/Default/Cache/Cache_Data'), [
    ['data_0', 45_056],
    ['data_1', 270_336],
  ], 'Microsoft Edge');
  folder('app_caches', join(cache, 'thumbnails/normal'), [1, 2, 3, 4, 5].map((n) => [`thumb${n}.png`, 9_000 + n * 311]), 'Thumbnails');
  for (let d = 0; d < SHADER_FOLDERS; d += 1) {
    folder('app_caches', join(cache, 'mesa_shader_cache', d.toString(16).padStart(2, '0')), [
      ['index', 1_000 + d],
      ['blob', 3_000 + 7 * d],
    ], 'Mesa graphics driver');
  }

  // Junk & temporary files: a build folder with a subfolder, a stale lock; a
  // fresh file and a folder of fresh files that must not be reported; and a
  // link to the user's documents, which the scan must skip.
  folder('junk_files', join(tmp, 'build-4711'), [
    ['out.o', 151_519_232],
    ['obj/a.o', 30_000],
    ['obj/b.o', 31_000],
  ]);
  file('junk_files', join(tmp, 'session.lock'), 12);
  keep(join(tmp, 'fresh.tmp'), 777, { recent: true });
  keep(join(tmp, 'still-writing/part1'), 4_096, { recent: true });
  const documents = join(home, 'Documents');
  keep(join(documents, 'thesis.odt'), 123_456);
  symlinkSync(documents, join(tmp, 'documents-link'));
  untouchable.push(join(tmp, 'documents-link'));

  // Logs: two old X server logs and one being written.
  file('logs', join(data, 'xorg/Xorg.0.log.old'), 41_943_040);
  file('logs', join(data, 'xorg/Xorg.1.log'), 48_213);
  keep(join(data, 'xorg/Xorg.0.log'), 2_048, { recent: true });

  // Incomplete downloads: only the known suffixes count, folders never do.
  file('downloads', join(downloads, 'debian-12.iso.part'), 658_505_728);
  file('downloads', join(downloads, 'report.pdf.CRDOWNLOAD'), 300_000);
  file('downloads', join(downloads, 'setup.tmp'), 20_000);
  keep(join(downloads, 'holiday.jpg'), 64_000);
  keep(join(downloads, 'crdownload'), 10);
  keep(join(downloads, 'notes.parts'), 10);
  keep(join(downloads, 'bundle.crdownload/inner.bin'), 1_000);
  keep(join(downloads, 'movie.part'), 5_000, { recent: true });

  return account;
}

/** Whether a path lies strictly below the fixture's root. */
export function insideFixture(fixture: Fixture, path: string): boolean {
  return path.startsWith(`${fixture.root}/`) && !path.split('/').includes('..');
}
