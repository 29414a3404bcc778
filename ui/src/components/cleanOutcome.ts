// What the summary after a clean says, as pure rules: which of its three faces it shows, why
// entries were not removed, and what the freed space roughly holds.

import type { CleanMode, CleanResult } from '../bridge/records';
import { countOf, formatCount, spaceEquivalents } from '../format/format';

/**
 * "complete": the clean ran to its end and removed something (or had nothing to do);
 * "failed": it ran to its end and removed nothing, though entries were given;
 * "stopped": a stop request ended it early.
 */
export type CleanOutcome = 'complete' | 'failed' | 'stopped';

export function cleanOutcome(result: CleanResult): CleanOutcome {
  if (result.stopped) return 'stopped';
  return result.deletedCount === 0 && result.failedCount > 0 ? 'failed' : 'complete';
}

/**
 * The warning under the summary when entries failed, with the reasons the back end gave:
 * "⚠ 3 items couldn't be removed (in use or protected by the system)." when one reason covers
 * them all, else each reason with its count. A back end that names no reasons leaves every
 * failure to the last one: found, but not removed.
 */
export function failureLine(result: CleanResult, mode: CleanMode, bin: string): string | null {
  if (result.failedCount <= 0) return null;
  const missing = result.missingCount ?? 0;
  const outside = result.outsideCount ?? 0;
  const refused = result.refusedCount ?? 0;
  const stuck = Math.max(0, result.failedCount - missing - outside - refused);
  const notRemoved =
    mode === 'trash'
      ? `not moved to the ${bin}${result.firstError ? `: ${result.firstError}` : ''}`
      : 'in use or protected by the system';
  const reasons: [number, string][] = (
    [
      [missing, 'no longer there'],
      [outside, 'outside the folders this tool looked at'],
      [refused, 'kept: the copy meant to stay has changed or gone since the search'],
      [stuck, notRemoved],
    ] as [number, string][]
  ).filter(([n]) => n > 0);
  const why = reasons.length === 1 ? reasons[0][1] : reasons.map(([n, text]) => `${formatCount(n)} ${text}`).join('; ');
  return `⚠ ${countOf(result.failedCount, 'item', 'items')} couldn't be removed (${why}).`;
}

/** How far a stopped clean got, out of the entries it was given. */
export function stoppedLine(result: CleanResult, total: number): string {
  const looked = result.deletedCount + result.failedCount;
  if (looked === 0) return 'It stopped before anything was removed.';
  return `It stopped after ${formatCount(looked)} of ${countOf(total, 'item', 'items')}; the rest were left as they were.`;
}

export type FigureIcon = 'photos' | 'video' | 'songs' | 'apps';

/** The figures of "That's roughly space for:", leaving out any that rounds to nothing. */
export function spaceFigures(freedBytes: number): [FigureIcon, string][] {
  const eq = spaceEquivalents(freedBytes);
  const figures: [FigureIcon, number, string][] = [
    ['photos', eq.photos, countOf(eq.photos, 'photo', 'photos')],
    ['video', eq.videoMinutes, `${formatCount(eq.videoMinutes)} min of video`],
    ['songs', eq.songs, countOf(eq.songs, 'song', 'songs')],
    ['apps', eq.apps, countOf(eq.apps, 'app', 'apps')],
  ];
  return figures.filter(([, n]) => n >= 1).map(([icon, , text]) => [icon, text]);
}
