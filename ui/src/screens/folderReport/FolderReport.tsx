// The frame both folder tools draw their report in: the bar with "Scan
// another folder", the selected amount and Clean (or the running clean's
// progress), the line that sums up the scan, and the clean dialog. What a
// tool shows of its report, and how it selects, stays with the tool.

import { useState, type ReactNode } from 'react';
import type { CleanMode } from '../../bridge/records';
import { CleanDialog } from '../../components/CleanDialog';
import { CleanProgressBar, ResultsBar, SelectedNote } from '../../components/ResultsBar';
import { formatCount } from '../../format/format';
import type { CleanProgress } from '../../frame/useCleanRuns';

/** What the frame hands a folder tool's results. */
export interface FolderResultsProps<Report> {
  report: Report;
  defaultMode: CleanMode;
  /** This tool's running clean, held by the frame; null when none runs. */
  cleaning: CleanProgress | null;
  /** Starts a clean of the chosen paths; the frame runs it and reports its end. */
  onClean: (paths: string[], mode: CleanMode) => void;
  /** Drops the report, which brings the launcher back. */
  onDropReport: () => void;
}

interface FolderReportProps extends FolderResultsProps<{ root: string; scannedFiles: number }> {
  /** The screen's own class, which its looks hang on. */
  className: string;
  title: string;
  /** How the summary says the scan went through the files: "Scanned" or "Looked at". */
  scanVerb: string;
  /** The summary's words after the files and the folder. */
  summary: ReactNode;
  /** The tool's own controls in the bar, before the selected amount. */
  actions?: ReactNode;
  /** The tool's own controls in the bar after Clean. */
  afterClean?: ReactNode;
  selected: ReadonlySet<string>;
  selectedBytes: number;
  /** Every path of the report, in report order: a clean takes the selected ones in that order. */
  reportPaths: () => string[];
  /** The report itself, below the summary. */
  children: ReactNode;
}

export function FolderReport(props: FolderReportProps) {
  const { report, cleaning, selected, onDropReport } = props;
  const [dialogOpen, setDialogOpen] = useState(false);

  const clean = (mode: CleanMode) => {
    setDialogOpen(false);
    props.onClean(
      props.reportPaths().filter((p) => selected.has(p)),
      mode,
    );
  };

  return (
    <div className={props.className}>
      <ResultsBar title={props.title}>
        {cleaning ? (
          <CleanProgressBar done={cleaning.done} total={cleaning.total} />
        ) : (
          <>
            <button type="button" className="btn btn-ghost" onClick={onDropReport}>
              Scan another folder
            </button>
            {props.actions}
            <SelectedNote bytes={props.selectedBytes} />
            <button type="button" className="btn btn-primary" disabled={selected.size === 0} onClick={() => setDialogOpen(true)}>
              Clean
            </button>
            {props.afterClean}
          </>
        )}
      </ResultsBar>
      <p className="dup-summary">
        {props.scanVerb} <b>{formatCount(report.scannedFiles)}</b> files in <b>{report.root}</b>. {props.summary}
      </p>
      {props.children}
      {dialogOpen && (
        <CleanDialog
          bytes={props.selectedBytes}
          count={selected.size}
          defaultMode={props.defaultMode}
          onConfirm={clean}
          onCancel={() => setDialogOpen(false)}
        />
      )}
    </div>
  );
}
