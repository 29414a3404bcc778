// The frame's long tasks said aloud as they go: each scan's and each clean's
// start and the quarters they pass, and what a scan found or that it stopped.
// The end of a clean is said where its summary is set (the frame's hand-over).

import { useEffect, useRef } from 'react';
import type { DuplicateReport, JunkReport, LargeFilesReport, SpaceReport } from '../bridge/records';
import type { Announce } from '../components/Announcer';
import {
  cleanQuarter,
  cleanStarted,
  percentOf,
  quarterReached,
  SCAN_ENDED_EARLY,
  scanFinished,
  scanQuarter,
  scanStarted,
  type ScanKind,
  type ScanReport,
} from './announcements';
import type { ScanSlot } from './scanSlot';
import type { CleanOrigin, CleanProgress } from './useCleanRuns';

export interface HeldReports {
  junk: JunkReport | null;
  dup: DuplicateReport | null;
  large: LargeFilesReport | null;
  space: SpaceReport | null;
}

function reportOf(kind: ScanKind, reports: HeldReports): ScanReport | null {
  if (kind === 'junk') return reports.junk && { kind, report: reports.junk };
  if (kind === 'dup') return reports.dup && { kind, report: reports.dup };
  if (kind === 'space') return reports.space && { kind, report: reports.space };
  return reports.large && { kind, report: reports.large };
}

/**
 * A scan's start, the quarters a junk scan passes (the folder scans know no total), and its end:
 * what it found when it brought a new report, else that it stopped early.
 */
export function useScanAnnouncements(slot: ScanSlot, reports: HeldReports, announce: Announce) {
  const running = useRef<{ kind: ScanKind; said: number; before: ScanReport['report'] | undefined } | null>(null);
  useEffect(() => {
    const was = running.current;
    if (!was) {
      if (slot.kind === 'none') return;
      running.current = { kind: slot.kind, said: 0, before: reportOf(slot.kind, reports)?.report };
      announce(scanStarted(slot.kind));
      return;
    }
    if (slot.kind === 'junk') {
      const quarter = quarterReached(was.said, slot.percent);
      if (quarter !== null) {
        was.said = quarter;
        announce(scanQuarter(quarter));
      }
      return;
    }
    if (slot.kind !== 'none') return;
    running.current = null;
    const found = reportOf(was.kind, reports);
    announce(found && found.report !== was.before ? scanFinished(found) : SCAN_ENDED_EARLY);
  }, [slot, reports, announce]);
}

/** Each running clean's start and the quarters it passes, whichever tool it was started from. */
export function useCleanAnnouncements(progress: Record<CleanOrigin, CleanProgress | null>, announce: Announce) {
  const said = useRef<Partial<Record<CleanOrigin, number>>>({});
  useEffect(() => {
    for (const origin of Object.keys(progress) as CleanOrigin[]) {
      const now = progress[origin];
      const last = said.current[origin];
      if (!now) {
        delete said.current[origin];
      } else if (last === undefined) {
        said.current[origin] = 0;
        announce(cleanStarted(now.total));
      } else {
        const quarter = quarterReached(last, percentOf(now.done, now.total));
        if (quarter !== null) {
          said.current[origin] = quarter;
          announce(cleanQuarter(quarter));
        }
      }
    }
  }, [progress, announce]);
}
