// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { SpaceFolder } from '../../bridge/records';
import { countNodes, generatedTree, spaceFile, spaceFolder, spaceReport } from '../../testing/spaceNodes';
import { nodeBytes } from './spaceTree';
import { contentBox, layoutMap, MIN_TILE_PX2, nodeAt, type MapLayout, type MapNode } from './treemapLayout';

const area = (b: { x0: number; y0: number; x1: number; y1: number }) => Math.max(0, b.x1 - b.x0) * Math.max(0, b.y1 - b.y0);
const files = (sizes: number[]) => sizes.map((b, i) => spaceFile(`f${i}`, b));

/** The three rules, checked on every folder of a layout: what breaks them, and how many children were looked at. */
function checkRules(layout: MapLayout): { broken: string[]; looked: number } {
  const broken: string[] = [];
  let looked = 0;
  const eps = 1e-6;
  for (const parent of layout.nodes) {
    if (!parent.children) continue;
    const box = contentBox(parent);
    const total = Math.max(
      nodeBytes(parent.data),
      parent.children.reduce((s, c) => s + nodeBytes(c.data), 0),
    );
    const kids: MapNode[] = parent.children;
    for (const c of kids) {
      looked += 1;
      const name = `${parent.data[1]}/${String(c.data[1])}`;
      if (c.x0 < box.x0 - eps || c.y0 < box.y0 - eps || c.x1 > box.x1 + eps || c.y1 > box.y1 + eps) broken.push(`${name} outside its folder`);
      const want = total === 0 ? 0 : (area(box) * nodeBytes(c.data)) / total;
      if (Math.abs(area(c) - want) > 0.01 * want + eps) broken.push(`${name}: area ${area(c)}, not ${want}`);
    }
    for (let i = 0; i < kids.length; i += 1) {
      for (let j = i + 1; j < kids.length; j += 1) {
        const a = kids[i];
        const b = kids[j];
        const overlap = area({ x0: Math.max(a.x0, b.x0), y0: Math.max(a.y0, b.y0), x1: Math.min(a.x1, b.x1), y1: Math.min(a.y1, b.y1) });
        if (overlap > eps) broken.push(`${parent.data[1]}: ${String(a.data[1])} overlaps ${String(b.data[1])}`);
      }
    }
  }
  return { broken, looked };
}

describe('the map layout', () => {
  it.each([
    ['one file', [4096]],
    ['a few of different sizes', [500, 300, 120, 80]],
    ['equal sizes', Array(12).fill(1000)],
    ['zeros among the sizes', [900, 0, 300, 0, 0, 5]],
    ['nothing but zeros', [0, 0, 0]],
    ['one huge item and many tiny ones', [1e12, ...Array(200).fill(1)]],
    ['a long tail', Array.from({ length: 300 }, (_, i) => Math.floor(1e9 / (i + 1) ** 2))],
  ])('%s: areas follow the sizes, nothing overlaps, every tile lies in its folder', (_, sizes) => {
    const list = sizes as number[];
    const layout = layoutMap(spaceFolder('top', files(list)), 960, 560);
    // Each item big enough to see has a tile of its own; the rest share one.
    const perByte = (960 * 560) / list.reduce((s, b) => s + b, 0);
    const own = list.filter((b) => b * perByte >= MIN_TILE_PX2).length;
    expect(checkRules(layout)).toEqual({ broken: [], looked: own + (own < list.length ? 1 : 0) });
    const shared = layout.root.children!.find((c) => c.data[0] === 2);
    expect(shared?.data.slice(1, 3) ?? null).toEqual(own < list.length ? [list.length - own, list.filter((b) => b * perByte < MIN_TILE_PX2).reduce((s, b) => s + b, 0)] : null);
    expect(layout.nodes.every((n) => [n.x0, n.y0, n.x1, n.y1].every(Number.isFinite))).toBe(true);
  });

  it('nests folders inside frames, counting a folder’s own blocks, and an empty folder among them', () => {
    const tree = spaceFolder('top', [
      spaceFolder('Videos', files([7e9, 3e9, 1e6]), { bytes: 1e10 + 1e6 + 4096 }),
      spaceFolder('code', [spaceFolder('src', files([40e6, 20e6, 0])), spaceFolder('empty', [])]),
      spaceFolder('cut', null, { bytes: 2e9, files: 4000 }),
      spaceFile('disk.iso', 4e9, 3),
    ]);
    const layout = layoutMap(tree, 1100, 700);
    expect(checkRules(layout)).toEqual({ broken: [], looked: 4 + 3 + 2 + 3 });
    // The folder of 60 MB is shown inside; one drawn too small to show inside is a whole block.
    expect(layout.nodes.find((n) => n.data[1] === 'src')!.children).toHaveLength(3);
    const tiny = layoutMap(spaceFolder('top', [spaceFolder('deep', files([1e5, 1e5])), spaceFile('big', 1e9)]), 400, 300);
    expect(tiny.nodes.map((n) => n.data[1])).toEqual(['top', 'deep', 'big']);
    // The big folder has a frame and a label band above its files.
    const videos = layout.nodes.find((n) => n.data[1] === 'Videos')!;
    expect(contentBox(videos).y0 - videos.y0).toBe(16);
  });

  it('lays out a generated home of 50,000 nodes, and the reply for it stays under 2 MB', { timeout: 60_000 }, () => {
    const tree = generatedTree(50_000);
    expect(countNodes(tree)).toBe(50_000);
    const reply = JSON.stringify({ ok: spaceReport(tree, { root: '/home/someone', map: 12 }) });
    expect(new TextEncoder().encode(reply).length).toBeLessThanOrEqual(2 * 1024 * 1024);
    const layout = layoutMap(JSON.parse(reply).ok.tree as SpaceFolder, 1200, 800);
    // Only what is big enough to see is laid out, and what is folded keeps its size.
    expect(layout.nodes.length).toBeLessThan(50_000);
    expect(layout.root.value).toBe(tree[2]);
    expect(checkRules(layout).broken).toEqual([]);
  });

  it('finds the deepest node under a point', () => {
    const tree = spaceFolder('top', [spaceFolder('a', files([600, 400])), spaceFile('b', 1000)]);
    const layout = layoutMap(tree, 400, 200);
    const inA = layout.nodes.find((n) => n.data[1] === 'f0')!;
    expect(nodeAt(layout, (inA.x0 + inA.x1) / 2, (inA.y0 + inA.y1) / 2)?.data[1]).toBe('f0');
    const a = layout.nodes.find((n) => n.data[1] === 'a')!;
    // On a's label band: a itself.
    expect(nodeAt(layout, a.x0 + 5, a.y0 + 5)?.data[1]).toBe('a');
    expect(nodeAt(layout, 500, 10)).toBeNull();
  });
});
