// The scan slot with the start procedures, and the reports they keep.

import { useCallback, useRef, useState } from 'react';
import type { Backend } from '../bridge/backend';
import type { DuplicateReport, JunkReport, LargeFilesReport, SpaceReport } from '../bridge/records';
import {
  DUP_FIRST_LABEL,
  dupLabel,
  LARGE_FIRST_LABEL,
  LARGE_MIN_BYTES,
  largeLabel,
  NO_SCAN,
  SPACE_FIRST_LABEL,
  spaceLabel,
  type ScanSlot,
} from './scanSlot';
import type { ToolId } from './tools';

/**
 * A folder scan that starts hands its root to the back end as the only folder its tool may
 * clean in, so a report of another folder could no longer be cleaned, even if the new scan is
 * stopped: it is dropped then. One of the same folder stays, to come back if the scan fails.
 */
function heldUnder(root: string) {
  return <R extends { root: string }>(held: R | null): R | null => (held && held.root === root ? held : null);
}

export interface ScanStartContext {
  /** Clears a shown cleaning summary and shows the tool's screen. */
  enter(tool: ToolId): void;
}

export function useScanSlot(backend: Backend, context: ScanStartContext) {
  const [slot, setSlotState] = useState<ScanSlot>(NO_SCAN);
  // Tested and set before anything is awaited, so two starts in one tick
  // cannot both pass.
  const slotRef = useRef<ScanSlot>(NO_SCAN);
  const [junkReport, setJunkReport] = useState<JunkReport | null>(null);
  const [dupReport, setDupReport] = useState<DuplicateReport | null>(null);
  const [largeReport, setLargeReport] = useState<LargeFilesReport | null>(null);
  const { enter } = context;

  const setSlot = useCallback((next: ScanSlot) => {
    slotRef.current = next;
    setSlotState(next);
  }, []);

  // `release` runs once the scan is sure to start, before the back end sees it.
  const run = useCallback(
    <R>(tool: ToolId, first: ScanSlot, scan: () => Promise<R>, keep: (report: R) => void, release?: () => void) => {
      if (slotRef.current.kind !== 'none') return;
      release?.();
      enter(tool);
      setSlot(first);
      scan()
        .then(keep, () => {
          // A failed or stopped scan says nothing; the earlier report stays.
        })
        .finally(() => setSlot(NO_SCAN));
    },
    [enter, setSlot],
  );

  const startJunkScan = useCallback(() => {
    run(
      'cleaner',
      { kind: 'junk', percent: 0, path: '' },
      () => backend.scanJunk((p) => setSlot({ kind: 'junk', percent: p.percent, path: p.currentPath })),
      setJunkReport,
    );
  }, [backend, run, setSlot]);

  const startDuplicateScan = useCallback(
    (root: string | null) => {
      if (!root) return;
      run(
        'duplicates',
        { kind: 'dup', label: DUP_FIRST_LABEL },
        () => backend.scanDuplicates(root, (p) => setSlot({ kind: 'dup', label: dupLabel(p) })),
        setDupReport,
        () => setDupReport(heldUnder(root)),
      );
    },
    [backend, run, setSlot],
  );

  const startLargeScan = useCallback(
    (root: string | null) => {
      if (!root) return;
      run(
        'large',
        { kind: 'large', label: LARGE_FIRST_LABEL },
        () => backend.scanLargeFiles(root, LARGE_MIN_BYTES, (p) => setSlot({ kind: 'large', label: largeLabel(p) })),
        setLargeReport,
        () => setLargeReport(heldUnder(root)),
      );
    },
    [backend, run, setSlot],
  );

  /** The map is held by the Space Map's own state, which `keep` and `release` hand it to and take it from. */
  const startSpaceScan = useCallback(
    (root: string | null, keep: (report: SpaceReport) => void, release: () => void) => {
      if (!root) return;
      run(
        'space',
        { kind: 'space', label: SPACE_FIRST_LABEL },
        () => backend.scanSpace(root, (p) => setSlot({ kind: 'space', label: spaceLabel(p) })),
        keep,
        release,
      );
    },
    [backend, run, setSlot],
  );

  return {
    slot,
    startSpaceScan,
    junkReport,
    dupReport,
    largeReport,
    setJunkReport,
    setDupReport,
    setLargeReport,
    startJunkScan,
    startDuplicateScan,
    startLargeScan,
  };
}
