import { useCallback, useMemo, useState } from 'react';
import type { DuplicateGroup, DuplicateReport } from '../../bridge/records';
import { formatBytes, formatCount } from '../../format/format';
import { FolderReport, type FolderResultsProps } from '../folderReport/FolderReport';
import { ReportList } from '../folderReport/ReportList';
import { autoSelectCopies, selectedBytes, toggleCopy, type Selection } from './dupSelection';
import { DuplicateSet, setHeight } from './DuplicateSet';
import { MergeDialog } from './MergeDialog';
import { mergeSets } from './mergePlan';

export function DuplicateResults(props: FolderResultsProps<DuplicateReport>) {
  const { report, onDropReport } = props;
  // Nothing is marked for removal until the user asks.
  const [selected, setSelected] = useState<Selection>(() => new Set());
  const amount = useMemo(() => selectedBytes(report.groups, selected), [report, selected]);
  const toggle = useCallback((group: DuplicateGroup, path: string) => setSelected((s) => toggleCopy(group, path, s)), []);
  const sets = report.groups.length;
  const [merging, setMerging] = useState(false);
  const toMerge = useMemo(() => (merging ? mergeSets(report.groups, selected) : []), [merging, report, selected]);

  return (
    <FolderReport
      {...props}
      className="dup-results"
      title="Duplicate Finder"
      actions={
        <button type="button" className="btn btn-ghost" onClick={() => setSelected(autoSelectCopies(report.groups))}>
          Auto-select copies
        </button>
      }
      afterClean={
        <button type="button" className="btn btn-secondary" disabled={selected.size === 0} onClick={() => setMerging(true)}>
          Save space, keep every file
        </button>
      }
      selected={selected}
      selectedBytes={amount}
      reportPaths={() => report.groups.flatMap((g) => g.paths)}
      scanVerb="Scanned"
      summary={
        sets === 0 ? (
          'No duplicates found.'
        ) : (
          <>
            <b>{formatCount(sets)}</b> {sets === 1 ? 'duplicate set' : 'duplicate sets'}, <b>{formatBytes(report.wastedBytes)}</b> wasted.
          </>
        )
      }
    >
      {sets === 0 ? (
        <div className="empty-state">
          <p>This folder is already tidy. 🎉</p>
          <button type="button" className="btn btn-secondary" onClick={onDropReport}>
            Scan another folder
          </button>
        </div>
      ) : (
        <ReportList className="dup-groups" items={report.groups} heightOf={setHeight}>
          {(g) => <DuplicateSet key={g.paths[0]} group={g} selected={selected} onToggle={toggle} />}
        </ReportList>
      )}
      {merging && (
        <MergeDialog
          sets={toMerge}
          bytes={amount}
          onClose={(merged) => {
            setMerging(false);
            // Merged copies stay listed (every path is still there) but are no longer selected.
            if (merged) setSelected(new Set());
          }}
        />
      )}
    </FolderReport>
  );
}
