import { describe, expect, it } from 'vitest';
import type { SetMethods } from '../../bridge/records';
import { mergeOffer, mergeSets } from './mergePlan';

const groups = [
  { bytesEach: 10, paths: ['/a/1', '/a/2', '/a/3'] },
  { bytesEach: 20, paths: ['/b/1', '/b/2'] },
  { bytesEach: 30, paths: ['/c/1', '/c/2'] },
];

describe('merge plan', () => {
  it("keeps each set's first unticked copy and stores its ticked copies with it", () => {
    const cases: [string[], { kept: string; copies: string[] }[]][] = [
      [[], []],
      [['/a/2', '/a/3'], [{ kept: '/a/1', copies: ['/a/2', '/a/3'] }]],
      // The first copy ticked: the next unticked one stays.
      [['/a/1', '/c/2'], [{ kept: '/a/2', copies: ['/a/1'] }, { kept: '/c/1', copies: ['/c/2'] }]],
    ];
    for (const [selected, sets] of cases) expect(mergeSets(groups, new Set(selected))).toEqual(sets);
  });

  it('offers shared blocks when every set has them, hard links when every set has those, else the reasons', () => {
    const m = (sharedBlocks: boolean, hardLinks: boolean, reason = ''): SetMethods => ({ sharedBlocks, hardLinks, reason });
    const cases: [SetMethods[], ReturnType<typeof mergeOffer>][] = [
      [[m(true, true), m(true, false)], { kind: 'sharedBlocks' }],
      [[m(true, true), m(false, true)], { kind: 'hardLinks' }],
      [
        [m(false, false, 'read-only'), m(true, true), m(false, false, 'read-only'), m(false, false, 'different devices')],
        { kind: 'none', reasons: ['read-only', 'different devices'] },
      ],
      [[m(true, false), m(false, true)], { kind: 'none', reasons: ['the selected sets allow no method in common'] }],
    ];
    for (const [methods, offer] of cases) expect(mergeOffer(methods)).toEqual(offer);
  });
});
