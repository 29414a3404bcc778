import { describe, expect, it } from 'vitest';
import { category, entry, junkReport } from '../../testing/fakeBackend';
import {
  categorySelection,
  categoryState,
  initialSelection,
  selectedCategoryBytes,
  selectedPaths,
  toggleCategory,
  toggleEntry,
  withCategory,
  type Selection,
} from './junkSelection';

const a = entry('/c/a', 100);
const b = entry('/c/b', 20);
const c = entry('/c/c', 3);
const caches = category('caches', [a, b, c], { defaultSelected: true });
const logs = category('logs', [entry('/l/x', 5000), entry('/c/b', 20)]);
const report = junkReport([caches, logs]);

function tick(selection: Selection, cat: typeof caches, ...entries: (typeof a | 'box')[]): Selection {
  return entries.reduce((s, e) => {
    const picked = categorySelection(s, cat);
    return withCategory(s, cat, e === 'box' ? toggleCategory(cat, picked) : toggleEntry(e, picked));
  }, selection);
}

describe('junk selection', () => {
  // Each row: clicks on the caches category from its default (all selected), then its box state, amount and the paths sent.
  const cases: [string, (typeof a | 'box')[], string, number, string[]][] = [
    ['untouched', [], 'on', 123, ['/c/a', '/c/b', '/c/c']],
    ['one entry unticked', [b], 'mixed', 103, ['/c/a', '/c/c']],
    ['unticked and ticked again', [b, b], 'on', 123, ['/c/a', '/c/b', '/c/c']],
    ['every entry unticked', [a, b, c], 'off', 0, []],
    ['box on → off', ['box'], 'off', 0, []],
    ['mixed, then the box selects all', [a, 'box'], 'on', 123, ['/c/a', '/c/b', '/c/c']],
    ['off, then one entry ticked', ['box', c], 'mixed', 3, ['/c/c']],
  ];
  it.each(cases)('%s', (_, clicks, state, bytes, paths) => {
    const selection = tick(initialSelection(report), caches, ...clicks);
    const picked = categorySelection(selection, caches);
    expect(categoryState(caches, picked)).toBe(state);
    expect(selectedCategoryBytes(caches, picked)).toBe(bytes);
    expect(selectedPaths(report, selection)).toEqual(paths);
  });

  it('sends a path listed in two categories once, in report order', () => {
    const selection = tick(initialSelection(report), logs, 'box');
    expect(categoryState(logs, categorySelection(selection, logs))).toBe('on');
    expect(selectedPaths(report, selection)).toEqual(['/c/a', '/c/b', '/c/c', '/l/x']);
  });
});
