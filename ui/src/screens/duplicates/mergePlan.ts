// The rules of "Save space, keep every file" that need no back end: which
// sets the selection makes (each set's first unticked copy stays as it is,
// its ticked copies are stored once with it), and which one method the
// back end's answer allows for all of them. Hard links are never chosen
// here: they are offered only for the user to ask for.

import type { DuplicateGroup, MergeSet, SetMethods } from '../../bridge/records';
import type { Selection } from './dupSelection';

/** One set per duplicate set with a ticked copy, in report order. */
export function mergeSets(groups: readonly DuplicateGroup[], selected: Selection): MergeSet[] {
  const sets: MergeSet[] = [];
  for (const g of groups) {
    const copies = g.paths.filter((p) => selected.has(p));
    const kept = g.paths.find((p) => !selected.has(p));
    if (copies.length > 0 && kept !== undefined) sets.push({ kept, copies });
  }
  return sets;
}

export type MergeOffer =
  | { kind: 'sharedBlocks' }
  | { kind: 'hardLinks' }
  /** Neither applies to every set: the reasons the sets gave, each once. */
  | { kind: 'none'; reasons: string[] };

export function mergeOffer(methods: readonly SetMethods[]): MergeOffer {
  if (methods.length > 0 && methods.every((m) => m.sharedBlocks)) return { kind: 'sharedBlocks' };
  if (methods.length > 0 && methods.every((m) => m.hardLinks)) return { kind: 'hardLinks' };
  const reasons = [...new Set(methods.filter((m) => !m.sharedBlocks && !m.hardLinks).map((m) => m.reason))];
  return { kind: 'none', reasons: reasons.length > 0 ? reasons : ['the selected sets allow no method in common'] };
}
