// The folder on show's children as a list beside the map: the same entries and the same
// selection, and the way to work the map by keyboard or screen reader (Up and Down between the
// check boxes, Enter on a folder's name to go into it, the menu key for its menu).

import { memo, type KeyboardEvent } from 'react';
import { CheckBox } from '../../components/CheckBox';
import { countOf, formatBytes } from '../../format/format';
import { ReportList } from '../folderReport/ReportList';
import { shareText, type SpaceRow } from './spaceRules';
import { isFolder } from './spaceTree';

/** A row's height and the gap below it, in px, as the style sheet gives .space-row. */
export const SPACE_ROW_PX = 50;
const rowHeight = () => SPACE_ROW_PX;

interface RowProps {
  row: SpaceRow;
  selected: boolean;
  onToggle: (path: string, bytes: number) => void;
  onOpen: (row: SpaceRow) => void;
  onPoint: (path: string | null) => void;
  onMenu: (row: SpaceRow, x: number, y: number) => void;
}

const SpaceListRow = memo(function SpaceListRow({ row, selected, onToggle, onOpen, onPoint, onMenu }: RowProps) {
  const { path } = row;
  const folder = isFolder(row.node);
  const menuKey = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey)) {
      e.preventDefault();
      const r = e.currentTarget.getBoundingClientRect();
      onMenu(row, r.left + 40, r.bottom);
    }
  };
  return (
    <div
      className="space-row"
      title={path ?? undefined}
      onMouseEnter={() => onPoint(path)}
      onMouseLeave={() => onPoint(null)}
      onFocus={() => onPoint(path)}
      onKeyDown={menuKey}
      onContextMenu={(e) => {
        if (!path) return;
        e.preventDefault();
        onMenu(row, e.clientX, e.clientY);
      }}
    >
      {path ? (
        <CheckBox state={selected ? 'on' : 'off'} onToggle={() => onToggle(path, row.bytes)} label={`Select ${row.name}`} />
      ) : (
        <span className="check-spacer" />
      )}
      <div className="space-row-main">
        {folder ? (
          <button type="button" className="space-name space-open" aria-label={`${row.name}, open folder`} onClick={() => onOpen(row)}>
            {row.name}
          </button>
        ) : (
          <span className="space-name">{row.name}</span>
        )}
        <div className="share-bar" aria-hidden="true">
          <div className="share-bar-fill" style={{ width: `${Math.min(100, row.share * 100)}%` }} />
        </div>
      </div>
      <span className="space-share">{shareText(row.share, 1)}</span>
      <span className="space-files">{countOf(row.files, 'file', 'files')}</span>
      <span className="space-size">{formatBytes(row.bytes)}</span>
    </div>
  );
});

interface SpaceListProps extends Omit<RowProps, 'row' | 'selected'> {
  rows: readonly SpaceRow[];
  selected: ReadonlyMap<string, number>;
}

export function SpaceList({ rows, selected, ...handlers }: SpaceListProps) {
  if (rows.length === 0) return <div className="empty-state space-empty">This folder is empty.</div>;
  return (
    <ReportList className="space-list" items={rows} heightOf={rowHeight}>
      {(row) => <SpaceListRow key={row.key} row={row} selected={row.path !== null && selected.has(row.path)} {...handlers} />}
    </ReportList>
  );
}
