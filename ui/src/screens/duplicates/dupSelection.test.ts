import { describe, expect, it } from 'vitest';
import type { DuplicateGroup } from '../../bridge/records';
import { autoSelectCopies, selectedBytes, toggleCopy } from './dupSelection';

const ab: DuplicateGroup = { bytesEach: 10, paths: ['/a', '/b'] };
const cde: DuplicateGroup = { bytesEach: 100, paths: ['/c', '/d', '/e'] };

describe('duplicate selection', () => {
  it('ticks copies of a set until one is left, then refuses; unticking always works', () => {
    let s = toggleCopy(cde, '/c', new Set());
    s = toggleCopy(cde, '/e', s);
    const refused = toggleCopy(cde, '/d', s);
    expect(refused).toBe(s);
    expect([...refused].sort()).toEqual(['/c', '/e']);
    s = toggleCopy(cde, '/c', s);
    expect([...toggleCopy(cde, '/d', s)].sort()).toEqual(['/d', '/e']);
  });

  it('refuses the tick of a two-copy set whose other copy is ticked, whatever else is ticked', () => {
    const s = toggleCopy(ab, '/b', new Set(['/d']));
    expect(toggleCopy(ab, '/a', s)).toBe(s);
  });

  it('"Auto-select copies" keeps each first copy, unticking one the user had ticked', () => {
    const mine = toggleCopy(ab, '/a', new Set());
    const auto = autoSelectCopies([ab, cde]);
    expect([...auto]).toEqual(['/b', '/d', '/e']);
    expect(auto.has('/a')).toBe(false);
    expect(mine.has('/a')).toBe(true);
    expect(selectedBytes([ab, cde], auto)).toBe(210);
    expect(selectedBytes([ab, cde], new Set())).toBe(0);
  });
});
