import { memo } from 'react';
import type { LargeFile } from '../../bridge/records';
import { CheckBox } from '../../components/CheckBox';
import { formatAge, formatBytes, parentFolder } from '../../format/format';

/** A row's height and the gap below it, in px, as the style sheet gives .file-row. */
export const FILE_ROW_PX = 62;

interface LargeFileRowProps {
  file: LargeFile;
  selected: boolean;
  onToggle: (path: string) => void;
}

/** One row of the file table; drawn again only when its own file or tick changes. */
export const LargeFileRow = memo(function LargeFileRow({ file, selected, onToggle }: LargeFileRowProps) {
  return (
    <div className="file-row" title={file.path}>
      <CheckBox state={selected ? 'on' : 'off'} onToggle={() => onToggle(file.path)} label={`Select ${file.name}`} />
      <div className="file-main">
        <div className="file-name">{file.name}</div>
        <div className="file-folder">{parentFolder(file.path)}</div>
      </div>
      <div className="file-kind">{file.kind}</div>
      <div className="file-age">{formatAge(file.modifiedDaysAgo)}</div>
      <div className="file-size">{formatBytes(file.bytes)}</div>
    </div>
  );
});
