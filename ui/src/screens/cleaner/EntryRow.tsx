import { memo } from 'react';
import type { JunkCategory, JunkEntry } from '../../bridge/records';
import { CheckBox } from '../../components/CheckBox';
import { formatBytes, formatCount } from '../../format/format';

interface EntryRowProps {
  category: JunkCategory;
  entry: JunkEntry;
  selected: boolean;
  onToggle: (category: JunkCategory, entry: JunkEntry) => void;
}

/** One entry of an open category; drawn again only when its own tick changes. */
export const EntryRow = memo(function EntryRow({ category, entry, selected, onToggle }: EntryRowProps) {
  return (
    <div className="entry-row" title={entry.path}>
      <CheckBox state={selected ? 'on' : 'off'} onToggle={() => onToggle(category, entry)} label={`Select ${entry.name}`} />
      <span className="entry-name">{entry.name}</span>
      <span className="entry-size">
        {entry.isDir ? `${formatCount(entry.files)} files · ${formatBytes(entry.bytes)}` : formatBytes(entry.bytes)}
      </span>
    </div>
  );
});
