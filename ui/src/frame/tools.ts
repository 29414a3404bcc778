// The tools, in the order of the home grid and the sidebar.

import type { HostSystem } from '../bridge/records';

export type ToolId = 'cleaner' | 'duplicates' | 'large' | 'space' | 'apps' | 'startup' | 'settings';
export type ScreenId = 'home' | ToolId;

export interface Tool {
  id: ToolId;
  cardName: string;
  blurb: string;
  sidebarLabel: string;
}

export const TOOLS: readonly Tool[] = [
  {
    id: 'cleaner',
    cardName: 'Disk Cleaner',
    blurb: 'Find caches, junk files, logs and half-finished downloads.',
    sidebarLabel: 'Disk Cleaner',
  },
  {
    id: 'duplicates',
    cardName: 'Duplicate Finder',
    blurb: "Spot files you're storing more than once, byte for byte.",
    sidebarLabel: 'Duplicate Finder',
  },
  {
    id: 'large',
    cardName: 'Large & Old Files',
    blurb: "Surface the biggest things you haven't touched in months.",
    sidebarLabel: 'Large & Old Files',
  },
  {
    id: 'space',
    cardName: 'Space Map',
    blurb: 'See what takes up the space, folder by folder, and clean from the picture.',
    sidebarLabel: 'Space Map',
  },
  {
    id: 'apps',
    cardName: 'App Uninstaller',
    blurb: 'Remove apps you no longer use.',
    sidebarLabel: 'App Uninstaller',
  },
  {
    id: 'startup',
    cardName: 'Startup Items',
    blurb: "See what launches at login and switch off what you don't need.",
    sidebarLabel: 'Startup Items',
  },
  {
    id: 'settings',
    cardName: 'Scheduled Scans',
    blurb: 'Check for clutter automatically.',
    sidebarLabel: 'Settings',
  },
];

/**
 * What the App Uninstaller really removes: on Linux Flatpak applications (through Flatpak) and
 * AppImages with the menu entries made for them; on Windows whatever an application's own
 * uninstaller removes. Until the system is known, only what is true of both.
 */
export function toolBlurb(tool: Tool, system: HostSystem | null): string {
  if (tool.id !== 'apps') return tool.blurb;
  if (system === 'linux') return 'Remove Flatpak apps, and AppImages along with their menu entries.';
  if (system === 'windows') return 'Remove an app you no longer use through its own uninstaller.';
  return tool.blurb;
}
