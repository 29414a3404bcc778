// The Startup Items screen's rules, without the screen.

import type { StartupItem } from '../../bridge/records';

/** Items that start at login and can be switched; protected ones are never counted. */
export function runningCount(items: readonly StartupItem[]): number {
  return items.filter((item) => item.enabled && !item.protected).length;
}

/** The row's second line: what the item starts, or where it lives when that is not known. */
export function secondLine(item: StartupItem): string {
  return item.command !== '' ? item.command : item.path;
}

/** The listing with one item switched, shown at once while the fresh listing is on its way. */
export function withEnabled(items: readonly StartupItem[], id: string, enabled: boolean): StartupItem[] {
  return items.map((item) => (item.id === id ? { ...item, enabled } : item));
}
