import type { JunkCategory } from '../../bridge/records';
import { CheckBox, type CheckState } from '../../components/CheckBox';
import { categoryColour, countOf, formatBytes, formatCount } from '../../format/format';
import type { Selection } from './junkSelection';

/** However many entries a category has, at most this many rows are drawn. */
export const SHOWN_ENTRIES = 200;

interface CategoryRowProps {
  category: JunkCategory;
  position: number;
  state: CheckState;
  open: boolean;
  selected: Selection;
  onToggleOpen: () => void;
  onToggleCategory: () => void;
  onToggleEntry: (path: string) => void;
}

export function CategoryRow(props: CategoryRowProps) {
  const { category, open, selected } = props;
  const hidden = category.entries.length - SHOWN_ENTRIES;
  return (
    <div className="cat-row">
      {/* The whole header opens and closes the category; the chevron is its
          keyboard-reachable button, whose click bubbles up to the header. */}
      <div className="cat-head" onClick={props.onToggleOpen}>
        <button type="button" className="cat-expander" aria-expanded={open} aria-label={category.name}>
          <span className={open ? 'cat-chevron open' : 'cat-chevron'} aria-hidden="true">
            ▶
          </span>
        </button>
        <CheckBox state={props.state} onToggle={props.onToggleCategory} label={`Select ${category.name}`} />
        <span className="cat-dot" style={{ background: categoryColour(props.position) }} />
        <span className="cat-name">{category.name}</span>
        {category.lockedCount > 0 && (
          <span className="cat-locked">{`⚠ ${countOf(category.lockedCount, 'file', 'files')} cannot be deleted`}</span>
        )}
        <span className="cat-size">{formatBytes(category.totalBytes)}</span>
      </div>
      {open && (
        <div className="cat-entries">
          {category.entries.length === 0 && <div className="cat-note">Nothing found in this category.</div>}
          {category.entries.slice(0, SHOWN_ENTRIES).map((entry) => (
            <div key={entry.path} className="entry-row" title={entry.path}>
              <CheckBox
                state={selected.has(entry.path) ? 'on' : 'off'}
                onToggle={() => props.onToggleEntry(entry.path)}
                label={`Select ${entry.name}`}
              />
              <span className="entry-name">{entry.name}</span>
              <span className="entry-size">
                {entry.isDir ? `${formatCount(entry.files)} files · ${formatBytes(entry.bytes)}` : formatBytes(entry.bytes)}
              </span>
            </div>
          ))}
          {hidden > 0 && (
            <div className="cat-note">{`…and ${formatCount(hidden)} more (still included when the category is selected)`}</div>
          )}
        </div>
      )}
    </div>
  );
}
