// The selection rules of the duplicate results: every set keeps at least one
// copy, "Auto-select copies" keeps each set's first, and the selected amount
// counts each selected copy once.

import type { DuplicateGroup } from '../../bridge/records';

export type Selection = ReadonlySet<string>;

/**
 * Unticking always works; ticking works only while another copy of the set
 * stays unticked. A refused tick returns the selection unchanged.
 */
export function toggleCopy(group: DuplicateGroup, path: string, selected: Selection): Selection {
  if (selected.has(path)) {
    const next = new Set(selected);
    next.delete(path);
    return next;
  }
  const othersKept = group.paths.some((p) => p !== path && !selected.has(p));
  if (!othersKept) return selected;
  const next = new Set(selected);
  next.add(path);
  return next;
}

/** Replaces the whole selection: every copy but the first (the one whose path sorts first). */
export function autoSelectCopies(groups: readonly DuplicateGroup[]): Selection {
  const next = new Set<string>();
  for (const g of groups) for (let i = 1; i < g.paths.length; i += 1) next.add(g.paths[i]);
  return next;
}

export function selectedBytes(groups: readonly DuplicateGroup[], selected: Selection): number {
  if (selected.size === 0) return 0;
  let sum = 0;
  for (const g of groups) for (const p of g.paths) if (selected.has(p)) sum += g.bytesEach;
  return sum;
}
