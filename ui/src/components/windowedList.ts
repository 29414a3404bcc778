// Drawing only the part of a long list that is on screen. Items have known
// heights; the list keeps its full height with padding, so the scroll bar and
// positions stay those of the whole list.

import { useLayoutEffect, useState, type RefObject } from 'react';

/** Start offset of each item, and the total height as the last element. */
export function offsetsOf(heights: readonly number[]): number[] {
  const offsets = new Array<number>(heights.length + 1);
  offsets[0] = 0;
  for (let i = 0; i < heights.length; i += 1) offsets[i + 1] = offsets[i] + heights[i];
  return offsets;
}

export interface ItemRange {
  /** First item drawn. */
  first: number;
  /** One past the last item drawn. */
  end: number;
}

/** The items that overlap the band [top, bottom) of the list. */
export function visibleRange(offsets: readonly number[], top: number, bottom: number): ItemRange {
  const count = offsets.length - 1;
  // The last item starting at or above `top`.
  let lo = 0;
  let hi = count;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (offsets[mid + 1] <= top) lo = mid + 1;
    else hi = mid;
  }
  const first = lo;
  let end = first;
  while (end < count && offsets[end] < bottom) end += 1;
  return { first, end };
}

/** How far beyond the visible band items are drawn, so quick scrolling shows no gaps. */
const OVERSCAN_PX = 800;
/** Assumed when nothing can be measured (no layout, as in tests without a browser). */
const UNMEASURED_HEIGHT_PX = 800;

function scrollParent(element: HTMLElement): HTMLElement | null {
  for (let e = element.parentElement; e; e = e.parentElement) {
    const { overflowY } = getComputedStyle(e);
    if (overflowY === 'auto' || overflowY === 'scroll') return e;
  }
  return null;
}

/** The items of the list under `listRef` to draw now; follows scrolling and resizing. */
export function useVisibleRange(listRef: RefObject<HTMLElement | null>, offsets: readonly number[]): ItemRange {
  const [view, setView] = useState({ top: 0, height: UNMEASURED_HEIGHT_PX });

  useLayoutEffect(() => {
    const list = listRef.current;
    if (!list) return;
    const scroller = scrollParent(list);
    let frame = 0;
    const measure = () => {
      frame = 0;
      const viewTop = scroller ? scroller.getBoundingClientRect().top : 0;
      const top = viewTop - list.getBoundingClientRect().top;
      const height = (scroller ? scroller.clientHeight : window.innerHeight) || UNMEASURED_HEIGHT_PX;
      setView((v) => (v.top === top && v.height === height ? v : { top, height }));
    };
    const schedule = () => {
      if (frame === 0) frame = requestAnimationFrame(measure);
    };
    measure();
    const target: HTMLElement | Window = scroller ?? window;
    target.addEventListener('scroll', schedule, { passive: true });
    window.addEventListener('resize', schedule);
    return () => {
      cancelAnimationFrame(frame);
      target.removeEventListener('scroll', schedule);
      window.removeEventListener('resize', schedule);
    };
  }, [listRef]);

  return visibleRange(offsets, view.top - OVERSCAN_PX, view.top + view.height + OVERSCAN_PX);
}
