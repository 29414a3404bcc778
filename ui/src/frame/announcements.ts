// What the page says aloud through its live region, as pure rules: a long task's start, each
// quarter it passes and its end, and the results or the failure it ends with, each said once.

import type { CleanMode, CleanResult, DuplicateReport, JunkReport, LargeFilesReport, SpaceReport } from '../bridge/records';
import { cleanOutcome } from '../components/cleanOutcome';
import { countOf, formatBytes } from '../format/format';

export type ScanKind = 'junk' | 'dup' | 'large' | 'space';

/**
 * The quarter (25, 50 or 75) a task has reached that is past the last one said, or null. A jump
 * over several says only the highest; the end is said on its own, with what the task found.
 */
export function quarterReached(lastSaid: number, percent: number): number | null {
  if (percent >= 100) return null;
  const quarter = Math.floor(percent / 25) * 25;
  return quarter >= 25 && quarter > lastSaid ? quarter : null;
}

/** A share of work done as a whole percent; 0 while nothing is known of the total. */
export function percentOf(done: number, total: number): number {
  return total > 0 ? Math.floor((Math.min(done, total) / total) * 100) : 0;
}

const STARTED: Record<ScanKind, string> = {
  junk: 'Scanning this device.',
  dup: 'Looking for duplicate files.',
  large: 'Looking for large files.',
  space: 'Mapping the folder.',
};

export function scanStarted(kind: ScanKind): string {
  return STARTED[kind];
}

export function scanQuarter(percent: number): string {
  return `Scan ${percent}% done.`;
}

export type ScanReport =
  | { kind: 'junk'; report: JunkReport }
  | { kind: 'dup'; report: DuplicateReport }
  | { kind: 'large'; report: LargeFilesReport }
  | { kind: 'space'; report: SpaceReport };

/** The end of a scan that brought a report: what it found, in a sentence. */
export function scanFinished(found: ScanReport): string {
  switch (found.kind) {
    case 'junk':
      return `Scan finished: ${formatBytes(found.report.totalBytes)} of unnecessary files found.`;
    case 'dup': {
      const sets = found.report.groups.length;
      return sets === 0
        ? 'Search finished: no duplicates found.'
        : `Search finished: ${countOf(sets, 'duplicate set', 'duplicate sets')}, ${formatBytes(found.report.wastedBytes)} wasted.`;
    }
    case 'large':
      return `Scan finished: ${countOf(found.report.files.length, 'large file', 'large files')} found, ${formatBytes(found.report.totalBytes)} in all.`;
    case 'space':
      return `Map ready: ${formatBytes(found.report.totalBytes)} in ${countOf(found.report.fileCount, 'file', 'files')}.`;
  }
}

/** The end of a scan that was stopped or failed: the earlier results, if any, stay. */
export const SCAN_ENDED_EARLY = 'The scan stopped before it finished.';

export function cleanStarted(count: number): string {
  return `Cleaning ${countOf(count, 'item', 'items')}.`;
}

export function cleanQuarter(percent: number): string {
  return `Cleaning ${percent}% done.`;
}

/** The end of a clean that replied with a summary, said as the summary's headline says it. */
export function cleanFinished(result: CleanResult, mode: CleanMode, bin: string): string {
  const outcome = cleanOutcome(result);
  if (outcome === 'failed') return `Nothing was removed: ${countOf(result.failedCount, 'item', 'items')} could not be.`;
  const size = formatBytes(result.freedBytes);
  const moved = mode === 'trash' ? `${size} sent to the ${bin}` : `${size} freed`;
  const failed = result.failedCount > 0 ? ` ${countOf(result.failedCount, 'item', 'items')} could not be removed.` : '';
  return outcome === 'stopped' ? `Cleaning stopped: ${moved}.${failed}` : `Cleaning complete: ${moved}.${failed}`;
}

export function cleanFailed(message: string): string {
  return `Cleaning did not finish: ${message}`;
}
