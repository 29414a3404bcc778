// The speed figures the browser tests print, one "[perf]" line each, which
// bench/run.py collects. A test fails only at five times the target, so a busy
// machine's spike does not.

import { expect } from 'vitest';

/** The page should draw a report and answer a click within this. */
export const TARGET_MS = 100;

/** Prints every sample and their median; fails only when the median misses five times the target. */
export function report(figure: string, values: number[], target = TARGET_MS) {
  const sorted = [...values].sort((a, b) => a - b);
  const median = sorted[sorted.length >> 1];
  console.log(`[perf] ${figure}: ${values.map((v) => v.toFixed(0)).join(', ')} ms (median ${median.toFixed(0)} ms, target ${target} ms)`);
  expect(median, figure).toBeLessThan(5 * target);
}

/** Prints one figure of a single sample, not asserted: one cold run is too noisy to fail on. */
export function note(figure: string, value: number) {
  console.log(`[perf] ${figure}: ${value.toFixed(0)} ms (median ${value.toFixed(0)} ms, target ${TARGET_MS} ms)`);
}
