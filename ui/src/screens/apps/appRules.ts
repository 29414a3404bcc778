// What the App Uninstaller shows and does for each application, as pure rules:
// the two orders, the row's texts, and what removing an application means.

import type { HostSystem, InstalledApp } from '../../bridge/records';
import { countOf, formatAge } from '../../format/format';

export type AppOrder = 'size' | 'unused';

/** The row's size: the application and everything it left behind. */
export function appTotal(app: InstalledApp): number {
  return app.appBytes + app.leftoverBytes;
}

/**
 * Largest first by total size, or unchanged for the most days first (no date
 * counts as 0 days). The sort is stable, so ties keep the listing's order.
 */
export function sortApps(apps: readonly InstalledApp[], order: AppOrder): InstalledApp[] {
  const key = order === 'size' ? appTotal : (app: InstalledApp) => app.modifiedDaysAgo ?? 0;
  return [...apps].sort((a, b) => key(b) - key(a));
}

/** An empty uninstall command counts as none: such an application is removed by cleaning. */
export function uninstallCommandOf(app: InstalledApp): string | null {
  return app.uninstallCommand ? app.uninstallCommand : null;
}

export function appMeta(app: InstalledApp): string {
  const version = `Version ${app.version}`;
  return app.modifiedDaysAgo === null || app.modifiedDaysAgo === undefined
    ? version
    : `${version} · last updated ${formatAge(app.modifiedDaysAgo)}`;
}

/**
 * The line under the title: the count (without digit grouping) and what removing one clears,
 * which differs by system (see `appsBlurb`).
 */
export function appsSummary(count: number, system: HostSystem | null): string {
  const apps = `${count} ${count === 1 ? 'application' : 'applications'}.`;
  if (system === 'linux') return `${apps} Removing an AppImage also clears the menu entries made for it.`;
  if (system === 'windows') return `${apps} Removing one runs its own uninstaller.`;
  return apps;
}

export function removalSubtitle(app: InstalledApp): string {
  if (uninstallCommandOf(app)) return "This will launch the application's own uninstaller.";
  return `The application and ${countOf(app.leftovers.length, 'leftover item', 'leftover items')} will be removed.`;
}

/** Cleaned in this order: the application's own folder or file, then its leftovers as listed. */
export function removalPaths(app: InstalledApp): string[] {
  return [app.path, ...app.leftovers.map((l) => l.path)];
}
