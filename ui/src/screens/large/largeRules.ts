// The rules of the large-files results: which files a filter shows, what its
// chip reads, and how the selection changes and adds up.

import type { LargeFile } from '../../bridge/records';

export type LargeFilter = 'all' | 'old' | 'video' | 'archive';
export type Selection = ReadonlySet<string>;

/** The chips, in the order they are shown. */
export const FILTERS: readonly LargeFilter[] = ['all', 'old', 'video', 'archive'];

/** A file untouched for this many days or more counts as old. */
export const OLD_AFTER_DAYS = 180;

const ARCHIVE_KINDS: ReadonlySet<string> = new Set(['Archive', 'Installer or disk image']);

/** The chip's text; the count of "All" is shown without digit grouping. */
export function chipText(filter: LargeFilter, fileCount: number): string {
  switch (filter) {
    case 'all':
      return `All (${fileCount})`;
    case 'old':
      return 'Untouched 6+ months';
    case 'video':
      return 'Video';
    case 'archive':
      return 'Archives & images';
  }
}

/** A file without an age counts as changed today, so it is never old. */
export function matchesFilter(file: LargeFile, filter: LargeFilter): boolean {
  switch (filter) {
    case 'all':
      return true;
    case 'old':
      return (file.modifiedDaysAgo ?? 0) >= OLD_AFTER_DAYS;
    case 'video':
      return file.kind === 'Video';
    case 'archive':
      return ARCHIVE_KINDS.has(file.kind);
  }
}

export function shownFiles(files: readonly LargeFile[], filter: LargeFilter): LargeFile[] {
  return filter === 'all' ? [...files] : files.filter((f) => matchesFilter(f, filter));
}

export function toggleFile(path: string, selected: Selection): Selection {
  const next = new Set(selected);
  if (!next.delete(path)) next.add(path);
  return next;
}

/** Exactly the shown files: what was selected under another filter and is hidden now is dropped. */
export function selectAllShown(shown: readonly LargeFile[]): Selection {
  return new Set(shown.map((f) => f.path));
}

/** Every selected file of the report counts, shown or not. */
export function selectedBytes(files: readonly LargeFile[], selected: Selection): number {
  let sum = 0;
  for (const f of files) if (selected.has(f.path)) sum += f.bytes;
  return sum;
}
