import { describe, expect, it } from 'vitest';
import { largeFile } from '../../testing/fakeBackend';
import { chipText, FILTERS, matchesFilter, selectAllShown, selectedBytes, shownFiles, toggleFile, type LargeFilter } from './largeRules';

const f = (name: string, kind: string, modifiedDaysAgo: number | null, bytes = 100) =>
  largeFile(`/d/${name}`, bytes, { kind, modifiedDaysAgo });

describe('large-files filters', () => {
  // Which chips show each file.
  const cases: [ReturnType<typeof f>, LargeFilter[]][] = [
    [f('180 days', 'Other', 180), ['all', 'old']],
    [f('179 days', 'Other', 179), ['all']],
    [f('no age', 'Video', null), ['all', 'video']],
    [f('old video', 'Video', 4000), ['all', 'old', 'video']],
    [f('image', 'Installer or disk image', 3), ['all', 'archive']],
    [f('archive', 'Archive', 0), ['all', 'archive']],
    ...['Other', 'Photo', 'Audio', 'Document', ''].map((kind): [ReturnType<typeof f>, LargeFilter[]] => [f(`kind ${kind}`, kind, 10), ['all']]),
  ];
  it.each(cases.map(([file, chips]) => ({ name: file.name, file, chips })))('a file "$name" is shown by exactly its chips', ({ file, chips }) => {
    expect(FILTERS.filter((chip) => matchesFilter(file, chip))).toEqual(chips);
  });

  it('keeps report order and words the chips, "All" without digit grouping', () => {
    const files = [f('a', 'Video', 1), f('b', 'Other', 1), f('c', 'Video', 1)];
    expect(shownFiles(files, 'video').map((x) => x.name)).toEqual(['a', 'c']);
    expect(FILTERS.map((chip) => chipText(chip, 1200))).toEqual(['All (1200)', 'Untouched 6+ months', 'Video', 'Archives & images']);
  });
});

describe('large-files selection', () => {
  const files = [f('v1', 'Video', 1, 1000), f('doc', 'Document', 1, 20), f('v2', 'Video', 1, 300)];

  it('"Select all shown" replaces the selection with the shown files only', () => {
    let selected = toggleFile('/d/doc', new Set());
    selected = selectAllShown(shownFiles(files, 'video'));
    expect([...selected]).toEqual(['/d/v1', '/d/v2']);
    expect(selectedBytes(files, selected)).toBe(1300);
  });

  it('counts selected files the filter hides, and a second tick clears a file', () => {
    let selected = toggleFile('/d/doc', new Set());
    selected = toggleFile('/d/v2', selected);
    expect(selectedBytes(files, selected)).toBe(320);
    selected = toggleFile('/d/v2', selected);
    expect([...selected]).toEqual(['/d/doc']);
  });
});
