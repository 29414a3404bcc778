import { useCallback, useState } from 'react';
import type { CleanMode, JunkCategory, JunkEntry, JunkReport } from '../../bridge/records';
import { BreakdownDonut } from '../../components/BreakdownDonut';
import { CleanDialog } from '../../components/CleanDialog';
import { moveAmongCheckBoxes } from '../../components/listKeys';
import { CleanProgressBar, ResultsBar, SelectedNote } from '../../components/ResultsBar';
import { formatBytes } from '../../format/format';
import type { CleanProgress } from '../../frame/useCleanRuns';
import { CategoryRow } from './CategoryRow';
import {
  categorySelection,
  initialSelection,
  selectedCategoryBytes,
  selectedCount,
  selectedPaths,
  toggleCategory,
  toggleEntry,
  withCategory,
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
  // The paths the open clean dialog would clean; null while it is closed.
  const [toClean, setToClean] = useState<string[] | null>(null);
  let amount = 0;
  let count = 0;
  for (const category of report.categories) {
    const picked = categorySelection(selected, category);
    amount += selectedCategoryBytes(category, picked);
    count += selectedCount(category, picked);
  }

  // Stable across renders, so a category whose own part did not change is not drawn again.
  const toggleOpen = useCallback(
    (category: JunkCategory) =>
      setOpenIds((open) => {
        const next = new Set(open);
        if (!next.delete(category.id)) next.add(category.id);
        return next;
      }),
    [],
  );
  const tickCategory = useCallback(
    (category: JunkCategory) => setSelected((s) => withCategory(s, category, toggleCategory(category, categorySelection(s, category)))),
    [],
  );
  const tickEntry = useCallback(
    (category: JunkCategory, entry: JunkEntry) =>
      setSelected((s) => withCategory(s, category, toggleEntry(entry, categorySelection(s, category)))),
    [],
  );

  const clean = (mode: CleanMode) => {
    const paths = toClean ?? [];
    setToClean(null);
    onClean(paths, mode);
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
            <button type="button" className="btn btn-primary" disabled={count === 0} onClick={() => setToClean(selectedPaths(report, selected))}>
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
        <div className="cat-list" onKeyDown={moveAmongCheckBoxes}>
          {report.categories.map((category, position) => (
            <CategoryRow
              key={category.id}
              category={category}
              position={position}
              picked={categorySelection(selected, category)}
              open={openIds.has(category.id)}
              onToggleOpen={toggleOpen}
              onToggleCategory={tickCategory}
              onToggleEntry={tickEntry}
            />
          ))}
        </div>
      </div>
      {toClean && !cleaning && (
        <CleanDialog
          bytes={amount}
          count={toClean.length}
          defaultMode={defaultMode}
          onConfirm={clean}
          onCancel={() => setToClean(null)}
        />
      )}
    </div>
  );
}
