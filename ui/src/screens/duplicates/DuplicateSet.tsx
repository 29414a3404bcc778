import { memo, useDeferredValue } from 'react';
import type { DuplicateGroup } from '../../bridge/records';
import { CheckBox } from '../../components/CheckBox';
import { fileName, formatBytes, parentFolder } from '../../format/format';
import type { Selection } from './dupSelection';

/**
 * Heights the list is laid out with, in px: a set's frame (borders, padding,
 * head and the gap below it) and one copy's row. The style sheet gives
 * .dup-group, .dup-group-head and .dup-path exactly these measures.
 */
export const SET_FRAME_PX = 66;
export const COPY_ROW_PX = 30;

export function setHeight(group: DuplicateGroup): number {
  return SET_FRAME_PX + COPY_ROW_PX * group.paths.length;
}

interface DuplicateSetProps {
  group: DuplicateGroup;
  selected: Selection;
  onToggle: (group: DuplicateGroup, path: string) => void;
}

/** Copies drawn in the frame that shows a set: more than a screenful. */
const FIRST_COPIES = 20;

export const DuplicateSet = memo(function DuplicateSet({ group, selected, onToggle }: DuplicateSetProps) {
  const count = group.paths.length;
  return (
    <div className="dup-group">
      <div className="dup-group-head">
        <span className="dup-group-name">{fileName(group.paths[0])}</span>
        <span className="dup-group-meta">
          {count} copies · {formatBytes(group.bytesEach)} each · {formatBytes(group.bytesEach * (count - 1))} wasted
        </span>
      </div>
      <CopyRows group={group} paths={group.paths.slice(0, FIRST_COPIES)} selected={selected} onToggle={onToggle} />
      {count > FIRST_COPIES && <LaterCopies group={group} paths={group.paths.slice(FIRST_COPIES)} selected={selected} onToggle={onToggle} />}
    </div>
  );
});

interface CopyRowsProps extends DuplicateSetProps {
  paths: string[];
}

function CopyRows({ group, paths, selected, onToggle }: CopyRowsProps) {
  return paths.map((path) => {
    const on = selected.has(path);
    return (
      <div key={path} className="dup-path" title={path}>
        <CheckBox state={on ? 'on' : 'off'} onToggle={() => onToggle(group, path)} label={`Select ${path}`} />
        <span className="dup-folder">
          <bdi dir="ltr">{parentFolder(path)}</bdi>
        </span>
        {!on && <span className="keep-tag">keep</span>}
      </div>
    );
  });
}

/**
 * The copies of a big set below its first screenful: the frame that shows the
 * set holds their place, and they follow in a render of their own that input
 * may interrupt.
 */
function LaterCopies(props: CopyRowsProps) {
  const ready = useDeferredValue(true, false);
  return ready ? <CopyRows {...props} /> : <div style={{ height: COPY_ROW_PX * props.paths.length }} />;
}
