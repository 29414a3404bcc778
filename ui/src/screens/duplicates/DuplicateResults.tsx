import { useCallback, useMemo, useRef, useState } from 'react';
import type { CleanMode, DuplicateGroup, DuplicateReport } from '../../bridge/records';
import { CleanDialog } from '../../components/CleanDialog';
import { CleanProgressBar, ResultsBar, SelectedNote } from '../../components/ResultsBar';
import { moveAmongCheckBoxes } from '../../components/listKeys';
import { offsetsOf, useVisibleRange } from '../../components/windowedList';
import { formatBytes, formatCount } from '../../format/format';
import type { CleanProgress } from '../../frame/useCleanRuns';
import { autoSelectCopies, selectedBytes, toggleCopy, type Selection } from './dupSelection';
import { DuplicateSet, setHeight } from './DuplicateSet';

interface DuplicateResultsProps {
  report: DuplicateReport;
  defaultMode: CleanMode;
  /** This tool's running clean, held by the frame; null when none runs. */
  cleaning: CleanProgress | null;
  /** Starts a clean of the chosen paths; the frame runs it and reports its end. */
  onClean: (paths: string[], mode: CleanMode) => void;
  /** Drops the report, which brings the launcher back. */
  onDropReport: () => void;
}

export function DuplicateResults({ report, defaultMode, cleaning, onClean, onDropReport }: DuplicateResultsProps) {
  // Nothing is marked for removal until the user asks.
  const [selected, setSelected] = useState<Selection>(() => new Set());
  const [dialogOpen, setDialogOpen] = useState(false);
  const amount = useMemo(() => selectedBytes(report.groups, selected), [report, selected]);
  const toggle = useCallback((group: DuplicateGroup, path: string) => setSelected((s) => toggleCopy(group, path, s)), []);
  const sets = report.groups.length;

  const clean = (mode: CleanMode) => {
    setDialogOpen(false);
    onClean(
      report.groups.flatMap((g) => g.paths.filter((p) => selected.has(p))),
      mode,
    );
  };

  return (
    <div className="dup-results">
      <ResultsBar title="Duplicate Finder">
        {cleaning ? (
          <CleanProgressBar done={cleaning.done} total={cleaning.total} />
        ) : (
          <>
            <button type="button" className="btn btn-ghost" onClick={onDropReport}>
              Scan another folder
            </button>
            <button type="button" className="btn btn-ghost" onClick={() => setSelected(autoSelectCopies(report.groups))}>
              Auto-select copies
            </button>
            <SelectedNote bytes={amount} />
            <button type="button" className="btn btn-primary" disabled={selected.size === 0} onClick={() => setDialogOpen(true)}>
              Clean
            </button>
          </>
        )}
      </ResultsBar>
      <p className="dup-summary">
        Scanned <b>{formatCount(report.scannedFiles)}</b> files in <b>{report.root}</b>.{' '}
        {sets === 0 ? (
          'No duplicates found.'
        ) : (
          <>
            <b>{formatCount(sets)}</b> {sets === 1 ? 'duplicate set' : 'duplicate sets'}, <b>{formatBytes(report.wastedBytes)}</b> wasted.
          </>
        )}
      </p>
      {sets === 0 ? (
        <div className="empty-state">
          <p>This folder is already tidy. 🎉</p>
          <button type="button" className="btn btn-secondary" onClick={onDropReport}>
            Scan another folder
          </button>
        </div>
      ) : (
        <DuplicateSets groups={report.groups} selected={selected} onToggle={toggle} />
      )}
      {dialogOpen && (
        <CleanDialog bytes={amount} count={selected.size} defaultMode={defaultMode} onConfirm={clean} onCancel={() => setDialogOpen(false)} />
      )}
    </div>
  );
}

interface DuplicateSetsProps {
  groups: DuplicateGroup[];
  selected: Selection;
  onToggle: (group: DuplicateGroup, path: string) => void;
}

/** The sets in report order; a thousand sets of many copies are far more than a screen, so only those near view are drawn. */
function DuplicateSets({ groups, selected, onToggle }: DuplicateSetsProps) {
  const listRef = useRef<HTMLDivElement>(null);
  const offsets = useMemo(() => offsetsOf(groups.map(setHeight)), [groups]);
  const { first, end } = useVisibleRange(listRef, offsets);
  const total = offsets[groups.length];
  return (
    <div
      ref={listRef}
      className="dup-groups"
      style={{ paddingTop: offsets[first], paddingBottom: total - offsets[end] }}
      onKeyDown={moveAmongCheckBoxes}
    >
      {groups.slice(first, end).map((g) => (
        <DuplicateSet key={g.paths[0]} group={g} selected={selected} onToggle={onToggle} />
      ))}
    </div>
  );
}
