// The one scan that may run at a time, and the status texts its launcher shows.

import type { DupProgress, LargeProgress, SpaceProgress } from '../bridge/records';
import { formatCount } from '../format/format';

export type ScanSlot =
  | { kind: 'none' }
  | { kind: 'junk'; percent: number; path: string }
  | { kind: 'dup'; label: string }
  | { kind: 'large'; label: string }
  | { kind: 'space'; label: string };

export const NO_SCAN: ScanSlot = { kind: 'none' };

export const DUP_FIRST_LABEL = 'Listing files…';
export const LARGE_FIRST_LABEL = 'Looking through your files…';
export const SPACE_FIRST_LABEL = 'Counting your files…';
/** The smallest file the large-files scan reports; fixed in the page, not offered to the user. */
export const LARGE_MIN_BYTES = 52_428_800;

export function dupLabel(p: DupProgress): string {
  return p.phase === 'walking'
    ? `Listing files… ${formatCount(p.scannedFiles)}`
    : `Comparing ${formatCount(p.hashedFiles)} / ${formatCount(p.totalToHash)}`;
}

export function largeLabel(p: LargeProgress): string {
  return `Looked at ${formatCount(p.scannedFiles)} files…`;
}

/** Files counted so far and the folder the count is in; the launcher's line cuts a long path short. */
export function spaceLabel(p: SpaceProgress): string {
  return p.currentPath ? `Counted ${formatCount(p.scannedFiles)} files · ${p.currentPath}` : `Counted ${formatCount(p.scannedFiles)} files…`;
}
