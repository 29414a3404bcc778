// Made-up folders for the Large & Old Files and Duplicate Finder journeys: a
// home with nothing for the junk scan, and under it the trees the two folder
// scans look through, with things beside them they must never touch.

import { mkdirSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeAccount, sparseFile, type Account } from './account';

const MiB = 1_048_576;
const DAY_S = 86_400;

export interface LargeItem {
  path: string;
  name: string;
  bytes: number;
  kind: string;
  modifiedDaysAgo: number;
}

export interface DupSet {
  bytesEach: number;
  /** In the order the report lists them: ascending path order. */
  paths: string[];
}

export interface FolderFixture extends Account {
  /** A folder whose name is not UTF-8: the chooser lists it as one it cannot open. */
  unnameable: string;
}

/** A home folder and the XDG folders beside it, empty; `extra` fills it. */
export function makeHome(where: string): FolderFixture {
  const account = makeAccount(where, { userDirs: 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n' });
  const { home } = account;
  const unnameable = join(home, 'caf\ufffd');
  mkdirSync(Buffer.concat([Buffer.from(`${home}/caf`), Buffer.from([0xe9])]));
  mkdirSync(join(home, '.cache'));
  return { ...account, unnameable };
}

function sparse(path: string, bytes: number, daysAgo: number) {
  sparseFile(path, bytes);
  const t = Date.now() / 1000 - daysAgo * DAY_S - 3600;
  utimesSync(path, t, t);
}

const KINDS: [string, string][] = [
  ['mkv', 'Video'],
  ['iso', 'Installer or disk image'],
  ['zip', 'Archive'],
  ['jpg', 'Photo'],
  ['mp4', 'Video'],
  ['pdf', 'Document'],
  ['bin', 'Other'],
  ['tar.gz', 'Archive'],
  ['qcow2', 'Installer or disk image'],
  ['flac', 'Audio'],
];

/**
 * Media: `count` files of 50 MiB and more (one more MiB each, so the order is
 * fixed), of every kind, from today to four years old; beside them files just
 * too small, and enough small ones for the scan to report its progress.
 */
export function addLargeFiles(fx: FolderFixture, count: number): { folder: string; files: LargeItem[] } {
  const folder = join(fx.home, 'Media');
  const files: LargeItem[] = [];
  for (let i = 0; i < count; i += 1) {
    const [ext, kind] = KINDS[i % KINDS.length];
    const sub = join(folder, `shelf-${i % 8}`);
    mkdirSync(sub, { recursive: true });
    const name = `item-${String(i).padStart(3, '0')}.${ext}`;
    const bytes = 50 * MiB + i * MiB;
    const modifiedDaysAgo = (i * 7) % 1500;
    sparse(join(sub, name), bytes, modifiedDaysAgo);
    files.push({ path: join(sub, name), name, bytes, kind, modifiedDaysAgo });
  }
  const small = join(folder, 'small');
  mkdirSync(small, { recursive: true });
  for (let i = 0; i < 20; i += 1) {
    sparse(join(small, `almost-${i}.mkv`), 50 * MiB - 1, 400);
    fx.untouchable.push(join(small, `almost-${i}.mkv`));
  }
  for (let i = 0; i < 1200; i += 1) writeFileSync(join(small, `note-${i}.txt`), 'x');
  return { folder, files: files.sort((a, b) => b.bytes - a.bytes) };
}

/**
 * Photos: `sets` sets of identical files, set i with 2 + (i mod 49) copies of
 * 1,024 + i bytes, each copy in a folder of its own; one odd file per set size
 * that matches no set.
 */
export function addDuplicates(fx: FolderFixture, sets: number): { folder: string; sets: DupSet[] } {
  const folder = join(fx.home, 'Photos');
  const made: DupSet[] = [];
  const copies = (i: number) => 2 + (i % 49);
  // The second copy's folder is named at length, so its rows show how a long folder path is cut.
  const copyFolder = (k: number) =>
    join(folder, `copy-${String(k).padStart(2, '0')}`, ...(k === 1 ? ['pictures from the long summer by the sea, sorted and backed up twice'] : []));
  for (let k = 0; k < 50; k += 1) mkdirSync(copyFolder(k), { recursive: true });
  mkdirSync(join(folder, 'odd'));
  for (let i = 0; i < sets; i += 1) {
    const bytesEach = 1024 + i;
    const content = Buffer.alloc(bytesEach, i % 251);
    const paths: string[] = [];
    for (let k = 0; k < copies(i); k += 1) {
      const path = join(copyFolder(k), `IMG_${String(i).padStart(4, '0')}.jpg`);
      writeFileSync(path, content);
      paths.push(path);
    }
    made.push({ bytesEach, paths });
    if (i % 50 === 0) {
      const odd = join(folder, 'odd', `odd-${i}.jpg`);
      writeFileSync(odd, Buffer.alloc(bytesEach, (i + 1) % 251));
      fx.untouchable.push(odd);
    }
  }
  return { folder, sets: made };
}

/** A tree that takes the duplicate search long enough to be stopped: many small twins, then big ones read in full. */
export function addSlowDuplicates(fx: FolderFixture): string {
  const folder = join(fx.home, 'Archive');
  mkdirSync(join(folder, 'small'), { recursive: true });
  const twin = Buffer.alloc(1500, 7);
  for (let i = 0; i < 1024; i += 1) writeFileSync(join(folder, 'small', `s-${i}.dat`), twin);
  mkdirSync(join(folder, 'big'));
  for (let i = 0; i < 16; i += 1) {
    sparse(join(folder, 'big', `disk-${i}.img`), 1024 * MiB, 30);
    fx.untouchable.push(join(folder, 'big', `disk-${i}.img`));
  }
  fx.untouchable.push(join(folder, 'small', 's-0.dat'));
  return folder;
}
