import { describe, expect, it } from 'vitest';
import type { CleanMode, CleanResult } from '../bridge/records';
import { cleanOutcome, failureLine, spaceFigures, stoppedLine } from './cleanOutcome';

const result = (deletedCount: number, failedCount: number, extra: Partial<CleanResult> = {}): CleanResult => ({
  freedBytes: 0,
  deletedCount,
  failedCount,
  ...extra,
});

describe('the summary after a clean', () => {
  it.each([
    [result(3, 0), 'complete'],
    [result(2, 1), 'complete'],
    [result(0, 0), 'complete'],
    // Nothing removed although entries were given: no success to show.
    [result(0, 4), 'failed'],
    [result(1, 0, { stopped: true }), 'stopped'],
    [result(0, 0, { stopped: true }), 'stopped'],
  ] as const)('%o is %s', (r, outcome) => {
    expect(cleanOutcome(r)).toBe(outcome);
  });

  it.each([
    [result(4, 0), 'permanent', null],
    // One reason for all keeps the one line, without a count per reason.
    [result(0, 3), 'permanent', "⚠ 3 items couldn't be removed (in use or protected by the system)."],
    [result(0, 1, { outsideCount: 1 }), 'permanent', "⚠ 1 item couldn't be removed (outside the folders this tool looked at)."],
    [
      result(0, 2, { refusedCount: 2 }),
      'permanent',
      "⚠ 2 items couldn't be removed (kept: the copy meant to stay has changed or gone since the search).",
    ],
    [result(1, 2, { missingCount: 2 }), 'trash', "⚠ 2 items couldn't be removed (no longer there)."],
    // The trash's own words, when it gave any.
    [
      result(0, 2, { firstError: 'its volume has no trash this user may use' }),
      'trash',
      "⚠ 2 items couldn't be removed (not moved to the Trash: its volume has no trash this user may use).",
    ],
    [result(0, 1), 'trash', "⚠ 1 item couldn't be removed (not moved to the Trash)."],
    [
      result(0, 1_200, { missingCount: 1, outsideCount: 1_000 }),
      'permanent',
      "⚠ 1,200 items couldn't be removed (1 no longer there; 1,000 outside the folders this tool looked at; 199 in use or protected by the system).",
    ],
  ] as const)('%o cleaned as %s warns %s', (r, mode, line) => {
    expect(failureLine(r, mode as CleanMode, 'Trash')).toBe(line);
  });

  it.each([
    [result(2, 1, { stopped: true }), 10, 'It stopped after 3 of 10 items; the rest were left as they were.'],
    [result(1, 0, { stopped: true }), 1, 'It stopped after 1 of 1 item; the rest were left as they were.'],
    [result(0, 0, { stopped: true }), 5, 'It stopped before anything was removed.'],
  ] as const)('a stopped %o of %d says "%s"', (r, total, line) => {
    expect(stoppedLine(r, total)).toBe(line);
  });

  it.each([
    // Too little for any figure: none is rounded up to 1.
    [0, []],
    [4096, []],
    // One of a kind is said in the singular; a figure that rounds to nothing is left out.
    [5_242_880, ['1 photo', '1 song']],
    [65_011_712, ['12 photos', '1 min of video', '12 songs']],
    [262_144_000, ['50 photos', '4 min of video', '47 songs', '1 app']],
    [2_147_483_648, ['410 photos', '33 min of video', '386 songs', '8 apps']],
  ] as const)('%d bytes are roughly space for %o', (bytes, texts) => {
    expect(spaceFigures(bytes).map(([, text]) => text)).toEqual(texts);
  });
});
