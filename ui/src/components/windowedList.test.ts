import { expect, it } from 'vitest';
import { offsetsOf, visibleRange } from './windowedList';

it('finds the items that overlap a band of the list', () => {
  const offsets = offsetsOf([100, 50, 50, 200]);
  expect(offsets).toEqual([0, 100, 150, 200, 400]);
  const cases: [number, number, [number, number]][] = [
    [-800, 0, [0, 0]],
    [-800, 1, [0, 1]],
    [0, 100, [0, 1]],
    [99, 151, [0, 3]],
    [100, 150, [1, 2]],
    [390, 2000, [3, 4]],
    [400, 2000, [4, 4]],
  ];
  for (const [top, bottom, [first, end]] of cases) expect([top, bottom, visibleRange(offsets, top, bottom)]).toEqual([top, bottom, { first, end }]);
  expect(visibleRange(offsetsOf([]), 0, 100)).toEqual({ first: 0, end: 0 });
});
