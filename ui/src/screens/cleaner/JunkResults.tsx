import { useMemo, useState } from 'react';
import type { CleanMode, JunkReport } from '../../bridge/records';
import { BreakdownDonut } from '../../components/BreakdownDonut';
import { CleanDialog } from '../../components/CleanDialog';
import { CleanProgressBar, ResultsBar, SelectedNote } from '../../components/ResultsBar';
import { formatBytes } from '../../format/format';
import type { CleanProgress } from '../../frame/useCleanRuns';
import { CategoryRow } from './CategoryRow';
import {
  categoryState,
  initialSelection,
  selectedBytes,
  toggleCategory,
  toggleEntry,
  type Selection,
} from './junkSelection';

interface JunkResultsProps {
  report: JunkReport;
  defaultMode: CleanMode;
  /** The Disk Cleaner's running clean, held by the frame; null when none runs. */
  cleaning: CleanProgress | null;
  /** Starts a clean of the chosen paths; the frame runs it and reports its end. */
  onClean: (paths: string[], mode: CleanMode) => void;
  onRescan: () => void;
}

export function JunkResults({ report, defaultMode, cleaning, onClean, onRescan }: JunkResultsProps) {
  const [selected, setSelected] = useState<Selection>(() => initialSelection(report));
  const [openIds, setOpenIds] = useState<ReadonlySet<string>>(() => new Set());
  const [dialogOpen, setDialogOpen] = useState(false);
  const amount = useMemo(() => selectedBytes(report, selected), [report, selected]);

  const toggleOpen = (id: string) =>
    setOpenIds((open) => {
      const next = new Set(open);
      if (!next.delete(id)) next.add(id);
      return next;
    });

  const clean = (mode: CleanMode) => {
    setDialogOpen(false);
    onClean([...selected], mode);
  };

  return (
    <div className="junk-results">
      <ResultsBar title="Disk Cleaner">
        {cleaning ? (
          <CleanProgressBar done={cleaning.done} total={cleaning.total} />
        ) : (
          <>
            <button type="button" className="btn btn-ghost" onClick={onRescan}>
              Scan again
            </button>
            <SelectedNote bytes={amount} />
            <button type="button" className="btn btn-primary" disabled={selected.size === 0} onClick={() => setDialogOpen(true)}>
              Clean
            </button>
          </>
        )}
      </ResultsBar>
      <div className="results-body">
        <div className="ring-panel">
          <BreakdownDonut categories={report.categories} title={formatBytes(report.totalBytes)} subtitle="found" />
          <div className="ring-total">
            Total unnecessary files found: <b>{formatBytes(report.totalBytes)}</b>
          </div>
        </div>
        <div className="cat-list">
          {report.categories.map((category, position) => (
            <CategoryRow
              key={category.id}
              category={category}
              position={position}
              state={categoryState(category, selected)}
              open={openIds.has(category.id)}
              selected={selected}
              onToggleOpen={() => toggleOpen(category.id)}
              onToggleCategory={() => setSelected((s) => toggleCategory(category, s))}
              onToggleEntry={(path) => setSelected((s) => toggleEntry(path, s))}
            />
          ))}
        </div>
      </div>
      {dialogOpen && !cleaning && (
        <CleanDialog
          bytes={amount}
          count={selected.size}
          defaultMode={defaultMode}
          onConfirm={clean}
          onCancel={() => setDialogOpen(false)}
        />
      )}
    </div>
  );
}
