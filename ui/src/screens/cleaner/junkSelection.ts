// Selection rules of the junk results: what starts selected, what a category's
// box shows, what a click on it does, and how much is selected.

import type { JunkCategory, JunkReport } from '../../bridge/records';
import type { CheckState } from '../../components/CheckBox';

export type Selection = ReadonlySet<string>;

/** Every entry of every category that is selected by default; nothing of the others. */
export function initialSelection(report: JunkReport): Selection {
  const selected = new Set<string>();
  for (const category of report.categories) {
    if (category.defaultSelected) for (const entry of category.entries) selected.add(entry.path);
  }
  return selected;
}

export function categoryState(category: JunkCategory, selected: Selection): CheckState {
  let count = 0;
  for (const entry of category.entries) if (selected.has(entry.path)) count += 1;
  if (count === 0) return 'off';
  return count === category.entries.length ? 'on' : 'mixed';
}

/** "on" clears all the category's entries; "off" and "mixed" select all of them, shown or not. */
export function toggleCategory(category: JunkCategory, selected: Selection): Selection {
  const next = new Set(selected);
  if (categoryState(category, selected) === 'on') {
    for (const entry of category.entries) next.delete(entry.path);
  } else {
    for (const entry of category.entries) next.add(entry.path);
  }
  return next;
}

export function toggleEntry(path: string, selected: Selection): Selection {
  const next = new Set(selected);
  if (!next.delete(path)) next.add(path);
  return next;
}

/** The sum of the sizes of all selected entries, in all categories. */
export function selectedBytes(report: JunkReport, selected: Selection): number {
  let sum = 0;
  for (const category of report.categories) {
    for (const entry of category.entries) if (selected.has(entry.path)) sum += entry.bytes;
  }
  return sum;
}
