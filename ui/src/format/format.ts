// The page's formatting rules: sizes, ages, paths, counts, colours and
// failures, as pure functions.

const UNITS = ['KB', 'MB', 'GB', 'TB'] as const;

/** Sizes in powers of two; the unit is chosen before rounding, so 1,048,575 reads "1024 KB". */
export function formatBytes(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
  return `${value.toFixed(decimals)} ${UNITS[unit]}`;
}

function plural(count: number, one: string, many: string): string {
  return count === 1 ? one : many;
}

/** Days since a file or app last changed, in words. */
export function formatAge(days: number | null | undefined): string {
  if (days === null || days === undefined) return 'unknown';
  if (days < 1) return 'today';
  if (days < 30) return `${days} ${plural(days, 'day', 'days')} ago`;
  const months = Math.floor(days / 30);
  if (months < 24) return `${months} ${plural(months, 'month', 'months')} ago`;
  const years = Math.floor(days / 365);
  return `${years} ${plural(years, 'year', 'years')} ago`;
}

/** A count with the user's locale digit grouping (2418 reads "2,418" in English). */
export function formatCount(count: number): string {
  return count.toLocaleString();
}

/** "{count} {one}" or "{count} {many}", the singular exactly when the count is 1. */
export function countOf(count: number, one: string, many: string): string {
  return `${formatCount(count)} ${plural(count, one, many)}`;
}

export function fileName(path: string): string {
  const pieces = path.split(/[/\\]/);
  const last = pieces[pieces.length - 1];
  return last === '' ? path : last;
}

export function parentFolder(path: string): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return cut > 0 ? path.slice(0, cut) : path;
}

export interface SpaceEquivalents {
  photos: number;
  videoMinutes: number;
  songs: number;
  apps: number;
}

/** What a freed size roughly holds, each figure rounded to the nearest whole number (so possibly 0). */
export function spaceEquivalents(bytes: number): SpaceEquivalents {
  const each = (size: number) => Math.round(bytes / size);
  return {
    photos: each(5_242_880),
    videoMinutes: each(65_011_712),
    songs: each(5_557_452.8),
    apps: each(262_144_000),
  };
}

const CATEGORY_COLOURS = ['#54A84B', '#3E8FD0', '#B8892A', '#A46FD6'] as const;

export function categoryColour(position: number): string {
  return CATEGORY_COLOURS[position % CATEGORY_COLOURS.length];
}

export function errorMessage(failure: unknown): string {
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error) return failure.message;
  if (failure !== null && typeof failure === 'object' && typeof (failure as { message?: unknown }).message === 'string') {
    return (failure as { message: string }).message;
  }
  return 'Something went wrong. Please try again.';
}
