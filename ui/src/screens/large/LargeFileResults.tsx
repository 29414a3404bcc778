import { useCallback, useMemo, useState } from 'react';
import type { LargeFilesReport } from '../../bridge/records';
import { formatBytes } from '../../format/format';
import { FolderReport, type FolderResultsProps } from '../folderReport/FolderReport';
import { ReportList } from '../folderReport/ReportList';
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

/** Every row of the table is as high as the next. */
const rowHeight = () => FILE_ROW_PX;

export function LargeFileResults(props: FolderResultsProps<LargeFilesReport>) {
  const { report } = props;
  const [filter, setFilter] = useState<LargeFilter>('all');
  const [selected, setSelected] = useState<Selection>(() => new Set());
  const shown = useMemo(() => shownFiles(report.files, filter), [report, filter]);
  const amount = useMemo(() => selectedBytes(report.files, selected), [report, selected]);
  const toggle = useCallback((path: string) => setSelected((s) => toggleFile(path, s)), []);

  return (
    <FolderReport
      {...props}
      className="large-results"
      title="Large & Old Files"
      selected={selected}
      selectedBytes={amount}
      // Every selected file is cleaned, whether the current filter shows it or not.
      reportPaths={() => report.files.map((f) => f.path)}
      scanVerb="Looked at"
      summary={
        <>
          The {report.files.length} biggest add up to <b>{formatBytes(report.totalBytes)}</b>.
        </>
      }
    >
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
        <ReportList className="file-table" items={shown} heightOf={rowHeight}>
          {(file) => <LargeFileRow key={file.path} file={file} selected={selected.has(file.path)} onToggle={toggle} />}
        </ReportList>
      )}
    </FolderReport>
  );
}
