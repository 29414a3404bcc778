// Words that differ between the systems Dustwick runs on, as pure rules. Each takes the host
// system, or null while it is not known, when the words must fit either.

import type { HostSystem } from '../bridge/records';

/** Where the "trash" clean mode puts things, as the system itself names it. */
export function binName(system: HostSystem | null): string {
  if (system === 'linux') return 'Trash';
  if (system === 'windows') return 'Recycle Bin';
  return 'Trash or Recycle Bin';
}
