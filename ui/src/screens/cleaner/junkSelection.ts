// Selection rules of the junk results: what starts selected, what a category's
// box shows, what a click on it does, how much is selected and what is sent to
// be cleaned.
//
// A category can hold tens of thousands of entries, so its selection is kept as
// "all" or "none" plus the entries flipped from that. A click on a category's
// box, its state and its amount then cost the same for 20 entries as for
// 20,000; only the list sent to the clean walks the entries.

import type { JunkCategory, JunkEntry, JunkReport } from '../../bridge/records';
import type { CheckState } from '../../components/CheckBox';

/** One category's selection: an entry is selected when `all` differs from its being in `flipped`. */
export interface CategorySelection {
  readonly all: boolean;
  /** Paths of the entries whose selection differs from `all`. */
  readonly flipped: ReadonlySet<string>;
  /** The bytes of the flipped entries, summed. */
  readonly flippedBytes: number;
}

/** Each category's selection by category id. */
export type Selection = ReadonlyMap<string, CategorySelection>;

const NONE: CategorySelection = { all: false, flipped: new Set(), flippedBytes: 0 };
const ALL: CategorySelection = { all: true, flipped: new Set(), flippedBytes: 0 };

/** Every entry of every category that is selected by default; nothing of the others. */
export function initialSelection(report: JunkReport): Selection {
  return new Map(report.categories.map((c) => [c.id, c.defaultSelected ? ALL : NONE]));
}

/** A category the selection does not know (never in practice) counts as nothing selected. */
export function categorySelection(selection: Selection, category: JunkCategory): CategorySelection {
  return selection.get(category.id) ?? NONE;
}

export function isSelected(picked: CategorySelection, entry: JunkEntry): boolean {
  return picked.all !== picked.flipped.has(entry.path);
}

export function selectedCount(category: JunkCategory, picked: CategorySelection): number {
  return picked.all ? category.entries.length - picked.flipped.size : picked.flipped.size;
}

/** The selected entries' bytes; the back end gives a category's total as the sum of its entries'. */
export function selectedCategoryBytes(category: JunkCategory, picked: CategorySelection): number {
  return picked.all ? category.totalBytes - picked.flippedBytes : picked.flippedBytes;
}

export function categoryState(category: JunkCategory, picked: CategorySelection): CheckState {
  const count = selectedCount(category, picked);
  if (count === 0) return 'off';
  return count === category.entries.length ? 'on' : 'mixed';
}

/** "on" clears all the category's entries; "off" and "mixed" select all of them, shown or not. */
export function toggleCategory(category: JunkCategory, picked: CategorySelection): CategorySelection {
  return categoryState(category, picked) === 'on' ? NONE : ALL;
}

export function toggleEntry(entry: JunkEntry, picked: CategorySelection): CategorySelection {
  const flipped = new Set(picked.flipped);
  let change = entry.bytes;
  if (flipped.delete(entry.path)) change = -change;
  else flipped.add(entry.path);
  return { all: picked.all, flipped, flippedBytes: picked.flippedBytes + change };
}

/** The selection with one category's part replaced. */
export function withCategory(selection: Selection, category: JunkCategory, picked: CategorySelection): Selection {
  return new Map(selection).set(category.id, picked);
}

/** The selected paths in report order, each once. */
export function selectedPaths(report: JunkReport, selection: Selection): string[] {
  const paths = new Set<string>();
  for (const category of report.categories) {
    const picked = categorySelection(selection, category);
    if (!picked.all && picked.flipped.size === 0) continue;
    for (const entry of category.entries) if (isSelected(picked, entry)) paths.add(entry.path);
  }
  return [...paths];
}
