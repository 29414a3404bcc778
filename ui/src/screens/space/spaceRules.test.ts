// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { contrast } from '../../testing/contrast';
import { smallerItems, spaceFile, spaceFolder } from '../../testing/spaceNodes';
import { cleanPaths, mapSummary, rowsOf, selectedBytes, shareText, tooltipLines } from './spaceRules';
import { childPath, FILE_KINDS, FOLDER_COLOUR, MARKS, SMALLER_COLOUR, TILE_INK } from './spaceTree';

const SURFACE = '#121b2d';
const LABEL_INK = '#e5e7eb';

describe('space map rules', () => {
  it.each([
    ['/home/u', 'a.txt', '/', '/home/u/a.txt'],
    ['/', 'etc', '/', '/etc'],
    ['C:\\', 'Users', '\\', 'C:\\Users'],
    ['C:\\Users', 'me', '\\', 'C:\\Users\\me'],
  ])('the path of %s + %s is %s', (folder, name, separator, path) => {
    expect(childPath(folder, name, separator as string)).toBe(path);
  });

  it.each([
    // selected paths with their sizes, separator, what is cleaned, what is counted
    [{ '/r/a': 10, '/r/b': 5 }, '/', ['/r/a', '/r/b'], 15],
    [{ '/r/a/x': 3, '/r/a': 10 }, '/', ['/r/a'], 10],
    [{ '/r/a': 10, '/r/ab': 7, '/r/a/deep/y': 1 }, '/', ['/r/a', '/r/ab'], 17],
    [{ 'C:\\d\\f': 2, 'C:\\d': 9 }, '\\', ['C:\\d'], 9],
    [{ '/x': 4, '/': 100 }, '/', ['/'], 100],
    [{}, '/', [], 0],
  ])('selection %o: cleans %o, counts %i bytes', (chosen, separator, paths, bytes) => {
    const selection = new Map(Object.entries(chosen));
    expect(cleanPaths(selection, separator as string)).toEqual(paths);
    expect(selectedBytes(selection, separator as string)).toBe(bytes);
  });

  it.each([
    [0, 100, '0%'],
    [1, 0, '0%'],
    [1, 10_000, '<0.1%'],
    [5, 1000, '0.5%'],
    [99, 1000, '9.9%'],
    [100, 1000, '10%'],
    [1, 1, '100%'],
  ])('%i of %i reads %s', (bytes, of, text) => {
    expect(shareText(bytes, of)).toBe(text);
  });

  it('lists the folder on show with paths, shares and files; the folded smaller items have no path', () => {
    const folder = spaceFolder('u', [spaceFolder('Videos', [spaceFile('a.mkv', 600, 0)]), spaceFile('b.pdf', 300, 4), smallerItems(40, 100, 52)], { bytes: 1000 });
    expect(rowsOf(folder, '/home/u', '/').map((r) => [r.name, r.path, r.bytes, r.files, r.share])).toEqual([
      ['Videos', '/home/u/Videos', 600, 1, 0.6],
      ['b.pdf', '/home/u/b.pdf', 300, 1, 0.3],
      ['40 smaller items', null, 100, 52, 0.1],
    ]);
    expect(tooltipLines('Videos', '/home/u/Videos', folder[5]![0], 1000)).toEqual(['/home/u/Videos', '600 B', '60% of its folder', '1 file']);
    expect(mapSummary({ root: '/home/u', totalBytes: 2048, fileCount: 1234, folderCount: 1, unreadableFolders: 2 })).toBe(
      '2.00 KB in 1,234 files and 1 folder under /home/u. 2 folders could not be read.',
    );
  });

  it('draws readable tiles: dark text on every kind and mark, light text on folders, and each kind visible on the page', () => {
    for (const { name, colour } of [...FILE_KINDS, ...MARKS]) {
      expect(contrast(TILE_INK, colour), name).toBeGreaterThanOrEqual(4.5);
      expect(contrast(colour, SURFACE), name).toBeGreaterThanOrEqual(3);
    }
    for (const colour of [FOLDER_COLOUR, SMALLER_COLOUR]) expect(contrast(LABEL_INK, colour)).toBeGreaterThanOrEqual(4.5);
    expect(new Set(FILE_KINDS.map((k) => k.colour)).size).toBe(7);
  });
});
