// The scan slot with the three start procedures, and the reports they keep.

import { useCallback, useRef, useState } from 'react';
import type { Backend } from '../bridge/backend';
import type { DuplicateReport, JunkReport, LargeFilesReport } from '../bridge/records';
import {
  DUP_FIRST_LABEL,
  dupLabel,
  LARGE_FIRST_LABEL,
  LARGE_MIN_BYTES,
  largeLabel,
  NO_SCAN,
  type ScanSlot,
} from './scanSlot';
import type { ToolId } from './tools';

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

  const run = useCallback(
    <R>(tool: ToolId, first: ScanSlot, scan: () => Promise<R>, keep: (report: R) => void) => {
      if (slotRef.current.kind !== 'none') return;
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
      );
    },
    [backend, run, setSlot],
  );

  return {
    slot,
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
