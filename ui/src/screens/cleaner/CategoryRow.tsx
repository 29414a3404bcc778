import { memo, useDeferredValue } from 'react';
import type { JunkCategory, JunkEntry } from '../../bridge/records';
import { CheckBox } from '../../components/CheckBox';
import { categoryColour, countOf, formatBytes, formatCount } from '../../format/format';
import { EntryRow } from './EntryRow';
import { categoryState, isSelected, type CategorySelection } from './junkSelection';

/** However many entries a category has, at most this many rows are drawn. */
export const SHOWN_ENTRIES = 200;
/** Rows drawn in the frame that opens a category: more than a screenful. */
const FIRST_ROWS = 30;

interface CategoryRowProps {
  category: JunkCategory;
  position: number;
  picked: CategorySelection;
  open: boolean;
  onToggleOpen: (category: JunkCategory) => void;
  onToggleCategory: (category: JunkCategory) => void;
  onToggleEntry: (category: JunkCategory, entry: JunkEntry) => void;
}

/**
 * One category with its header and, while open, its first entries. Drawn again
 * only when its own selection or openness changes, so a tick elsewhere costs
 * it nothing; its entries are not drawn at all while it is closed.
 */
export const CategoryRow = memo(function CategoryRow(props: CategoryRowProps) {
  const { category, open, picked, onToggleEntry } = props;
  const hidden = category.entries.length - SHOWN_ENTRIES;
  return (
    <div className="cat-row">
      {/* The whole header opens and closes the category; the chevron is its
          keyboard-reachable button, whose click bubbles up to the header. */}
      <div className="cat-head" onClick={() => props.onToggleOpen(category)}>
        <button type="button" className="cat-expander" aria-expanded={open} aria-label={category.name}>
          <span className={open ? 'cat-chevron open' : 'cat-chevron'} aria-hidden="true">
            ▶
          </span>
        </button>
        <CheckBox state={categoryState(category, picked)} onToggle={() => props.onToggleCategory(category)} label={`Select ${category.name}`} />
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
          <EntryRows category={category} from={0} to={FIRST_ROWS} picked={picked} onToggle={onToggleEntry} />
          {category.entries.length > FIRST_ROWS && (
            <LaterRows category={category} from={FIRST_ROWS} to={SHOWN_ENTRIES} picked={picked} onToggle={onToggleEntry} />
          )}
          {hidden > 0 && (
            <div className="cat-note">{`…and ${formatCount(hidden)} more (still included when the category is selected)`}</div>
          )}
        </div>
      )}
    </div>
  );
});

interface EntryRowsProps {
  category: JunkCategory;
  from: number;
  to: number;
  picked: CategorySelection;
  onToggle: (category: JunkCategory, entry: JunkEntry) => void;
}

function EntryRows({ category, from, to, picked, onToggle }: EntryRowsProps) {
  return category.entries
    .slice(from, to)
    .map((entry) => <EntryRow key={entry.path} category={category} entry={entry} selected={isSelected(picked, entry)} onToggle={onToggle} />);
}

/**
 * The rows below the first screenful: the frame that opens the category shows
 * it without them, and they follow in a render of their own that input may
 * interrupt, so a click answers at once however slow the machine.
 */
function LaterRows(props: EntryRowsProps) {
  const ready = useDeferredValue(true, false);
  return ready ? <EntryRows {...props} /> : null;
}
