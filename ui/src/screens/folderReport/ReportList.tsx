// A folder report's list: a long report is far more than a screen, so only
// the items near view are drawn, and padding keeps the list as tall as all of
// them.

import { useMemo, useRef, type ReactNode } from 'react';
import { moveAmongCheckBoxes } from '../../components/listKeys';
import { offsetsOf, useVisibleRange } from '../../components/windowedList';

interface ReportListProps<Item> {
  className: string;
  /** In report order. */
  items: readonly Item[];
  /** An item's height in px, as the style sheet draws it; one function for the life of the list. */
  heightOf: (item: Item) => number;
  /** Draws one item, keyed. */
  children: (item: Item) => ReactNode;
}

export function ReportList<Item>({ className, items, heightOf, children }: ReportListProps<Item>) {
  const listRef = useRef<HTMLDivElement>(null);
  const offsets = useMemo(() => offsetsOf(items.map((item) => heightOf(item))), [items, heightOf]);
  const { first, end } = useVisibleRange(listRef, offsets);
  return (
    <div
      ref={listRef}
      className={className}
      style={{ paddingTop: offsets[first], paddingBottom: offsets[items.length] - offsets[end] }}
      onKeyDown={moveAmongCheckBoxes}
    >
      {items.slice(first, end).map((item) => children(item))}
    </div>
  );
}
