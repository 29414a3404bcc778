// Looks at the fixture on disk after a clean: what is gone, what is kept, and
// what the desktop trash now holds.

import { existsSync, lstatSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

export function exists(path: string): boolean {
  try {
    lstatSync(path);
    return true;
  } catch {
    return existsSync(path);
  }
}

export interface TrashedItem {
  /** Where it was, as its .trashinfo says. */
  originalPath: string;
  /** Where it is now, under Trash/files. */
  trashedPath: string;
}

/** Every item of a freedesktop trash folder that has both its file and its .trashinfo. */
export function trashContents(trash: string): TrashedItem[] {
  const info = join(trash, 'info');
  if (!existsSync(info)) return [];
  return readdirSync(info)
    .filter((name) => name.endsWith('.trashinfo'))
    .map((name) => {
      const text = readFileSync(join(info, name), 'utf8');
      const line = text.split('\n').find((l) => l.startsWith('Path='));
      return {
        originalPath: line ? decodeURIComponent(line.slice('Path='.length)) : '',
        trashedPath: join(trash, 'files', name.slice(0, -'.trashinfo'.length)),
      };
    })
    .filter((item) => exists(item.trashedPath));
}

/** Total size of the files below a path (the path itself when it is a file). */
export function sizeOnDisk(path: string): number {
  const st = lstatSync(path);
  if (!st.isDirectory()) return st.isFile() ? st.size : 0;
  return readdirSync(path).reduce((sum, name) => sum + sizeOnDisk(join(path, name)), 0);
}
