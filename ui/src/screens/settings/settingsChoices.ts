// The settings screen's drop-down choices and the record it saves, as pure rules.

import type { Settings } from '../../bridge/records';
import { formatBytes } from '../../format/format';

export interface Choice {
  value: string;
  label: string;
}

export const INTERVAL_CHOICES: readonly Choice[] = [
  { value: '24', label: 'Every day' },
  { value: '168', label: 'Every week' },
  { value: '720', label: 'Every month' },
];

// 0.5, 1, 2 and 5 GiB; the first is offered as "500 MB" although it reads "512 MB" elsewhere.
export const THRESHOLD_CHOICES: readonly Choice[] = [
  { value: '536870912', label: '500 MB' },
  { value: '1073741824', label: '1 GB' },
  { value: '2147483648', label: '2 GB' },
  { value: '5368709120', label: '5 GB' },
];

/** The two clean modes, the first named after the system's bin (see `binName`). */
export function modeChoices(bin: string): Choice[] {
  return [
    { value: 'trash', label: `Move to ${bin}` },
    { value: 'permanent', label: 'Delete permanently' },
  ];
}

/**
 * The choices, and after them the stored value when it is none of them (the
 * file may have been written by hand), so a list never shows a value other
 * than the one stored.
 */
export function choicesWith(choices: readonly Choice[], stored: string, label: (stored: string) => string): Choice[] {
  return choices.some((c) => c.value === stored) ? [...choices] : [...choices, { value: stored, label: label(stored) }];
}

export function intervalLabel(stored: string): string {
  const hours = Number(stored);
  // The scheduler counts 0 hours as 1.
  return hours <= 1 ? 'Every hour' : `Every ${hours} hours`;
}

export function thresholdLabel(stored: string): string {
  return formatBytes(Number(stored));
}

/** The whole record as held, with one field replaced; fields the screen does not show travel unchanged. */
export function withSetting<K extends keyof Settings>(settings: Settings, key: K, value: Settings[K]): Settings {
  return { ...settings, [key]: value };
}
