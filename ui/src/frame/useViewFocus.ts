import { useEffect, useRef, type RefObject } from 'react';

/**
 * Moves the keyboard focus to the heading of the content area whenever the view there changes
 * (another screen, a tool's results in place of its launcher, the cleaning summary), so keyboard
 * and screen-reader users land on the new content instead of on what went away. The page's first
 * view is left alone: the window is only opening.
 */
export function useViewFocus(content: RefObject<HTMLElement | null>, view: string) {
  const shown = useRef(view);
  useEffect(() => {
    if (shown.current === view) return;
    shown.current = view;
    content.current?.querySelector<HTMLElement>('h1')?.focus();
  }, [content, view]);
}
