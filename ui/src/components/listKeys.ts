// Moving through a long list by keyboard: Up and Down go from one row's check box to the next,
// so a list of hundreds is gone through without a Tab per row. A list that draws only the rows
// near view always has the next row drawn (it lies within the rows drawn beyond the view), and
// focusing it scrolls it into view, which draws the ones after it.

import type { KeyboardEvent } from 'react';

const CHECK_BOX = '[role="checkbox"]';

/** For a list's onKeyDown: acts only while a check box inside it has the focus. */
export function moveAmongCheckBoxes(e: KeyboardEvent<HTMLElement>): void {
  if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
  if (!(e.target instanceof HTMLElement) || !e.target.matches(CHECK_BOX)) return;
  const boxes = [...e.currentTarget.querySelectorAll<HTMLElement>(CHECK_BOX)];
  const next = boxes[boxes.indexOf(e.target) + (e.key === 'ArrowDown' ? 1 : -1)];
  // Held at either end, so the key does not scroll the page away from the focus instead.
  e.preventDefault();
  next?.focus();
}
