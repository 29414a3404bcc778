import { useCallback, useMemo, useRef, useState } from 'react';
import type { CleanMode, LargeFile, LargeFilesReport } from '../../bridge/records';
import { CleanDialog } from '../../components/CleanDialog';
import { CleanProgressBar, ResultsBar, SelectedNote } from '../../components/ResultsBar';
import { moveAmongCheckBoxes } from '../../components/listKeys';
import { offsetsOf, useVisibleRange } from '../../components/windowedList';
import { formatBytes, formatCount } from '../../format/format';
import type { CleanProgress } from '../../frame/useCleanRuns';
import { FILE_ROW_PX, LargeFileRow } from './LargeFileRow';
import {
  chipText,
  FILTERS,
  selectAllShown,
  selectedBytes,
  shownFiles,
  toggleFile,
  type LargeFilter,
  type Selection,
} from './largeRules';

interface LargeFileResultsProps {
  report: LargeFilesReport;
  defaultMode: CleanMode;
  /** This tool's running clean, held by the frame; null when none runs. */
  cleaning: CleanProgress | null;
  /** Starts a clean of the chosen paths; the frame runs it and reports its end. */
  onClean: (paths: string[], mode: CleanMode) => void;
  /** Drops the report, which brings the launcher back. */
  onDropReport: () => void;
}

export function LargeFileResults({ report, defaultMode, cleaning, onClean, onDropReport }: LargeFileResultsProps) {
  const [filter, setFilter] = useState<LargeFilter>('all');
  const [selected, setSelected] = useState<Selection>(() => new Set());
  const [dialogOpen, setDialogOpen] = useState(false);
  const shown = useMemo(() => shownFiles(report.files, filter), [report, filter]);
  const amount = useMemo(() => selectedBytes(report.files, selected), [report, selected]);
  const toggle = useCallback((path: string) => setSelected((s) => toggleFile(path, s)), []);

  const clean = (mode: CleanMode) => {
    setDialogOpen(false);
    // Every selected file is cleaned, whether the current filter shows it or not.
    onClean(
      report.files.filter((f) => selected.has(f.path)).map((f) => f.path),
      mode,
    );
  };

  return (
    <div className="large-results">
      <ResultsBar title="Large & Old Files">
        {cleaning ? (
          <CleanProgressBar done={cleaning.done} total={cleaning.total} />
        ) : (
          <>
            <button type="button" className="btn btn-ghost" onClick={onDropReport}>
              Scan another folder
            </button>
            <SelectedNote bytes={amount} />
            <button type="button" className="btn btn-primary" disabled={selected.size === 0} onClick={() => setDialogOpen(true)}>
              Clean
            </button>
          </>
        )}
      </ResultsBar>
      <p className="dup-summary">
        Looked at <b>{formatCount(report.scannedFiles)}</b> files in <b>{report.root}</b>. The {report.files.length} biggest add up to{' '}
        <b>{formatBytes(report.totalBytes)}</b>.
      </p>
      <div className="filter-row">
        {FILTERS.map((f) => (
          <button key={f} type="button" className={f === filter ? 'chip active' : 'chip'} aria-pressed={f === filter} onClick={() => setFilter(f)}>
            {chipText(f, report.files.length)}
          </button>
        ))}
        <div className="spacer" />
        <button type="button" className="btn btn-ghost" onClick={() => setSelected(selectAllShown(shown))}>
          Select all shown
        </button>
      </div>
      {shown.length === 0 ? (
        <div className="empty-state">Nothing matches that filter.</div>
      ) : (
        <FileTable files={shown} selected={selected} onToggle={toggle} />
      )}
      {dialogOpen && (
        <CleanDialog bytes={amount} count={selected.size} defaultMode={defaultMode} onConfirm={clean} onCancel={() => setDialogOpen(false)} />
      )}
    </div>
  );
}

interface FileTableProps {
  files: LargeFile[];
  selected: Selection;
  onToggle: (path: string) => void;
}

/** The shown files in report order; of a long report only the rows near view are drawn. */
function FileTable({ files, selected, onToggle }: FileTableProps) {
  const listRef = useRef<HTMLDivElement>(null);
  const offsets = useMemo(() => offsetsOf(files.map(() => FILE_ROW_PX)), [files]);
  const { first, end } = useVisibleRange(listRef, offsets);
  return (
    <div
      ref={listRef}
      className="file-table"
      style={{ paddingTop: offsets[first], paddingBottom: offsets[files.length] - offsets[end] }}
      onKeyDown={moveAmongCheckBoxes}
    >
      {files.slice(first, end).map((file) => (
        <LargeFileRow key={file.path} file={file} selected={selected.has(file.path)} onToggle={onToggle} />
      ))}
    </div>
  );
}
