// Space-map nodes for tests: built by hand, or generated in the shape a big home folder has.

import type { SpaceFile, SpaceFolder, SpaceKind, SpaceMark, SpaceNode, SpaceReport, SpaceSmaller } from '../bridge/records';

let nextId = 1;

export function spaceFolder(name: string, children: SpaceNode[] | null, extra: { bytes?: number; files?: number; id?: number; mark?: SpaceMark } = {}): SpaceFolder {
  const bytes = extra.bytes ?? (children ?? []).reduce((s, c) => s + c[2], 0);
  const files = extra.files ?? (children ?? []).reduce((s, c) => s + (c[0] === 1 ? 1 : c[3]), 0);
  return [0, name, bytes, files, extra.id ?? nextId++, children, extra.mark ?? 0];
}

export function spaceFile(name: string, bytes: number, kind: SpaceKind = 6, mark: SpaceMark = 0): SpaceFile {
  return [1, name, bytes, kind, mark];
}

export function smallerItems(count: number, bytes: number, files = count): SpaceSmaller {
  return [2, count, bytes, files];
}

export function spaceReport(tree: SpaceFolder, extra: Partial<SpaceReport> = {}): SpaceReport {
  return { root: '/home/u', map: 1, totalBytes: tree[2], fileCount: tree[3], folderCount: 1, unreadableFolders: 0, tree, ...extra };
}

const WORDS = ['photos', 'IMG_20240713_184512', 'holiday', 'node_modules', 'libgtk-3.so.0', 'report-final', 'Screenshot 2025-03-02', 'cache', 'thumbnail', 'backup'];
const EXTS: [string, SpaceKind][] = [['.mkv', 0], ['.jpg', 1], ['.flac', 2], ['.zip', 3], ['.pdf', 4], ['.so', 5], ['.dat', 6]];

/**
 * A folder tree of `count` nodes sorted as the back end sends it (largest first), filled level by
 * level as a home folder is: folders of 4 to 40 entries, a third of them folders, file sizes
 * spread over five orders of magnitude, and ids as a held tree of a million entries numbers them.
 */
export function generatedTree(count: number, seed = 7): SpaceFolder {
  let s = seed;
  const random = () => {
    s = (s * 1_103_515_245 + 12_345) % 2_147_483_648;
    return s / 2_147_483_648;
  };
  interface Draft {
    name: string;
    children: (Draft | SpaceFile)[];
  }
  const root: Draft = { name: 'u', children: [] };
  const open: Draft[] = [root];
  let made = 1;
  for (let at = 0; made < count; at += 1) {
    // Each folder in turn gets its entries; a folder made here gets its own later.
    const folder = open[at % open.length];
    const want = 4 + Math.floor(random() * 36);
    for (let i = 0; i < want && made < count; i += 1) {
      made += 1;
      const word = `${WORDS[Math.floor(random() * WORDS.length)]}-${folder.children.length}`;
      if (random() < 0.34) {
        const sub: Draft = { name: word, children: [] };
        folder.children.push(sub);
        open.push(sub);
      } else {
        const [ext, kind] = EXTS[Math.floor(random() * EXTS.length)];
        folder.children.push(spaceFile(word + ext, Math.floor(4096 * 10 ** (random() * 5)), kind, random() < 0.05 ? 1 : 0));
      }
    }
  }
  let id = 900_000;
  const seal = (draft: Draft): SpaceFolder => {
    const children: SpaceNode[] = draft.children.map((c) => (Array.isArray(c) ? c : seal(c)));
    children.sort((a, b) => b[2] - a[2]);
    return spaceFolder(draft.name, children, { id: id++, bytes: children.reduce((t, c) => t + c[2], 4096) });
  };
  return seal(root);
}

export function countNodes(n: SpaceNode): number {
  return 1 + (n[0] === 0 && n[5] ? n[5].reduce((s, c) => s + countNodes(c), 0) : 0);
}
