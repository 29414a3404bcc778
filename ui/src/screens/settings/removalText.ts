// What the removal flow tells the user once the program's traces are undone.

import type { RemovalSummary } from '../../bridge/records';
import { formatCount } from '../../format/format';

export function removalResultText(summary: RemovalSummary): string {
  const names = summary.restoredStartupItems;
  const restored =
    names.length === 0
      ? 'There were no startup items to put back. '
      : names.length === 1
        ? `Put back 1 startup item: ${names[0]}. `
        : `Put back ${formatCount(names.length)} startup items: ${names.join(', ')}. `;
  // Saying "removed" of a folder that is still partly there would be untrue.
  const settings = summary.settingsRemoved ? 'Settings removed. ' : 'Some settings could not be removed. ';
  return restored + settings + summary.finishHint;
}

export function failedRemovalText(error: string): string {
  return `That did not finish: ${error}`;
}
