import { useCallback, useMemo, useRef, useState } from 'react';
import { useBackend } from '../../bridge/BackendContext';
import type { CleanMode, CleanResult, LargeFile, LargeFilesReport } from '../../bridge/records';
import { CleanDialog } from '../../components/CleanDialog';
import { CleanProgressBar, ResultsBar, SelectedNote } from '../../components/ResultsBar';
import { offsetsOf, useVisibleRange } from '../../components/windowedList';
import { formatBytes, formatCount } from '../../format/format';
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
  onDone: (result: CleanResult, mode: CleanMode) => void;
  /** Drops the report, which brings the launcher back. */
  onDropReport: () => void;
}

export function LargeFileResults({ report, defaultMode, onDone, onDropReport }: LargeFileResultsProps) {
  const backend = useBackend();
  const [filter, setFilter] = useState<LargeFilter>('all');
  const [selected, setSelected] = useState<Selection>(() => new Set());
  const [dialogOpen, setDialogOpen] = useState(false);
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
  const shown = useMemo(() => shownFiles(report.files, filter), [report, filter]);
  const amount = useMemo(() => selectedBytes(report.files, selected), [report, selected]);
  const toggle = useCallback((path: string) => setSelected((s) => toggleFile(path, s)), []);

  const clean = (mode: CleanMode) => {
    setDialogOpen(false);
    // Every selected file is cleaned, whether the current filter shows it or not.
    const paths = report.files.filter((f) => selected.has(f.path)).map((f) => f.path);
    setProgress({ done: 0, total: paths.length });
    backend.cleanFiles(paths, mode, 'largeFiles', (done, total) => setProgress({ done, total })).then(
      (result) => onDone(result, mode),
      // The same table and selection come back, without a message.
      () => setProgress(null),
    );
  };

  return (
    <div className="large-results">
      <ResultsBar title="Large & Old Files">
        {progress ? (
          <CleanProgressBar done={progress.done} total={progress.total} />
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
    <div ref={listRef} className="file-table" style={{ paddingTop: offsets[first], paddingBottom: offsets[files.length] - offsets[end] }}>
      {files.slice(first, end).map((file) => (
        <LargeFileRow key={file.path} file={file} selected={selected.has(file.path)} onToggle={onToggle} />
      ))}
    </div>
  );
}
