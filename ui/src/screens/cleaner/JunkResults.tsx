import { useMemo, useState } from 'react';
import { useBackend } from '../../bridge/BackendContext';
import type { CleanMode, CleanResult, JunkReport } from '../../bridge/records';
import { BreakdownDonut } from '../../components/BreakdownDonut';
import { CleanDialog } from '../../components/CleanDialog';
import { CleanProgressBar, ResultsBar, SelectedNote } from '../../components/ResultsBar';
import { formatBytes } from '../../format/format';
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
  onDone: (result: CleanResult, mode: CleanMode) => void;
  onRescan: () => void;
}

export function JunkResults({ report, defaultMode, onDone, onRescan }: JunkResultsProps) {
  const backend = useBackend();
  const [selected, setSelected] = useState<Selection>(() => initialSelection(report));
  const [openIds, setOpenIds] = useState<ReadonlySet<string>>(() => new Set());
  const [dialogOpen, setDialogOpen] = useState(false);
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
  const amount = useMemo(() => selectedBytes(report, selected), [report, selected]);

  const toggleOpen = (id: string) =>
    setOpenIds((open) => {
      const next = new Set(open);
      if (!next.delete(id)) next.add(id);
      return next;
    });

  const clean = (mode: CleanMode) => {
    setDialogOpen(false);
    const paths = [...selected];
    setProgress({ done: 0, total: paths.length });
    backend
      .cleanFiles(paths, mode, 'junk', (done, total) => setProgress({ done, total }))
      .then(
        (result) => onDone(result, mode),
        // The same results and selection come back, without a message.
        () => setProgress(null),
      );
  };

  return (
    <div className="junk-results">
      <ResultsBar title="Disk Cleaner">
        {progress ? (
          <CleanProgressBar done={progress.done} total={progress.total} />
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
      {dialogOpen && (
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
