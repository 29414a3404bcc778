import { describe, expect, it } from 'vitest';
import type { InstalledApp } from '../../bridge/records';
import { installedApp as app } from '../../testing/fakeBackend';
import { TOOLS, toolBlurb } from '../../frame/tools';
import { appMeta, appsSummary, removalPaths, removalSubtitle, sortApps, uninstallCommandOf } from './appRules';

const ids = (apps: InstalledApp[]) => apps.map((a) => a.id).join(' ');

describe('app orders', () => {
  const listing = [
    app('a', { appBytes: 100, modifiedDaysAgo: 3 }),
    app('b', { appBytes: 50, leftoverBytes: 60, modifiedDaysAgo: null }),
    app('c', { appBytes: 110, modifiedDaysAgo: 0 }),
    app('d', { appBytes: 10, modifiedDaysAgo: 400 }),
    app('e', { appBytes: 0, leftoverBytes: 100, modifiedDaysAgo: 3 }),
  ];

  it.each([
    // b and c tie at 110 with leftovers counted; a and e tie at 100: listing order among them.
    ['size', 'b c a e d'],
    // No date counts as 0 days, level with today: those come last, in listing order.
    ['unused', 'd a e b c'],
  ] as const)('"%s" gives %s', (order, expected) => {
    expect(ids(sortApps(listing, order))).toBe(expected);
    expect(ids(listing)).toBe('a b c d e');
  });
});

describe('removal texts and paths', () => {
  it.each([
    [app('x', { uninstallCommand: 'flatpak uninstall x' }), "This will launch the application's own uninstaller."],
    [app('x'), 'The application and 0 leftover items will be removed.'],
    [app('x', { leftovers: [{ path: '/l/1', bytes: 1 }] }), 'The application and 1 leftover item will be removed.'],
    [
      app('x', { leftovers: Array.from({ length: 1200 }, (_, i) => ({ path: `/l/${i}`, bytes: 1 })) }),
      'The application and 1,200 leftover items will be removed.',
    ],
    // An empty command counts as none: the application is cleaned instead.
    [app('x', { uninstallCommand: '', leftovers: [{ path: '/l/1', bytes: 1 }, { path: '/l/2', bytes: 1 }] }), 'The application and 2 leftover items will be removed.'],
  ])('%#: %s', (a, text) => {
    expect(removalSubtitle(a)).toBe(text);
  });

  it('cleans the application first, then its leftovers in listing order', () => {
    const a = app('x', { path: '/home/u/Applications/X.AppImage', leftovers: [{ path: '/m/x.desktop', bytes: 9 }, { path: '/m/x2.desktop', bytes: 3 }] });
    expect(removalPaths(a)).toEqual(['/home/u/Applications/X.AppImage', '/m/x.desktop', '/m/x2.desktop']);
    expect(uninstallCommandOf(a)).toBeNull();
  });

  it('words the meta line with and without an age', () => {
    expect(appMeta(app('x', { version: '2.4.1' }))).toBe('Version 2.4.1');
    expect(appMeta(app('x', { version: 'Unknown', modifiedDaysAgo: 0 }))).toBe('Version Unknown · last updated today');
    expect(appMeta(app('x', { version: '3', modifiedDaysAgo: 45 }))).toBe('Version 3 · last updated 1 month ago');
  });
});

describe('what the App Uninstaller says it removes', () => {
  const card = TOOLS.find((t) => t.id === 'apps')!;

  it.each([
    [1, null, '1 application.', 'Remove apps you no longer use.'],
    [0, 'linux', '0 applications. Removing an AppImage also clears the menu entries made for it.', 'Remove Flatpak apps, and AppImages along with their menu entries.'],
    [1200, 'windows', '1200 applications. Removing one runs its own uninstaller.', 'Remove an app you no longer use through its own uninstaller.'],
  ] as const)('%d apps on %s: "%s", card "%s"', (count, system, summary, blurb) => {
    expect(appsSummary(count, system)).toBe(summary);
    expect(toolBlurb(card, system)).toBe(blurb);
  });
});
