// How a person who needs it sees the page: zoomed to 200 % in the smallest
// window, with the system's forced (high-contrast) colours and reduced motion;
// and a look over the laid-out page for text or controls cut off or lying on
// top of each other.

import { writeFileSync } from 'node:fs';
import type { CDPSession, Page } from 'playwright-core';

/** The program's smallest window, in its own pixels. */
export const SMALLEST_WINDOW = { width: 900, height: 620 };

export interface Adaptation {
  /** Page zoom in percent: the window keeps its size, the page's pixels grow. */
  zoom: number;
  forcedColors: boolean;
  reducedMotion: boolean;
}

/**
 * Zoom as the browser does it: the page is laid out in a viewport that many times smaller, and
 * drawn that many times larger, so the screenshot keeps the window's size.
 */
export async function adapt(page: Page, how: Adaptation): Promise<void> {
  const scale = how.zoom / 100;
  const cdp = await page.context().newCDPSession(page);
  sessions.set(page, cdp);
  await cdp.send('Emulation.setDeviceMetricsOverride', {
    width: Math.round(SMALLEST_WINDOW.width / scale),
    height: Math.round(SMALLEST_WINDOW.height / scale),
    deviceScaleFactor: scale,
    mobile: false,
  });
  await page.emulateMedia({
    forcedColors: how.forcedColors ? 'active' : 'none',
    reducedMotion: how.reducedMotion ? 'reduce' : 'no-preference',
  });
}

const sessions = new WeakMap<Page, CDPSession>();

/**
 * A screenshot of an adapted page as it is drawn. Playwright's own sets the window's metrics
 * back to the context's for its picture (and leaves them so), which would undo the zoom.
 */
export async function captureAdapted(page: Page, path: string): Promise<void> {
  const cdp = sessions.get(page);
  if (!cdp) throw new Error('captureAdapted: the page was not adapted');
  const { data } = await cdp.send('Page.captureScreenshot', { format: 'png' });
  writeFileSync(path, Buffer.from(data, 'base64'));
}

/**
 * What is cut off or overlaps in the page as drawn: each text and control (outside an inert
 * part, so the page behind an open dialog is left out) must lie inside the window across, and
 * inside every box that clips it, unless it is a text made to end in an ellipsis; and no two of
 * them, neither inside the other, may cover each other. Returns one line per fault.
 */
export function layoutFaults(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const faults: string[] = [];
    const name = (el: Element) => {
      const text = (el as HTMLElement).innerText?.trim().replace(/\s+/g, ' ').slice(0, 40) || el.getAttribute('aria-label') || '';
      return `${el.tagName.toLowerCase()}${el.className && typeof el.className === 'string' ? `.${el.className.split(' ').join('.')}` : ''} "${text}"`;
    };
    const ellipsized = (el: Element) => getComputedStyle(el).textOverflow === 'ellipsis';
    const clips = (el: Element) => {
      const { overflowX, overflowY } = getComputedStyle(el);
      return overflowX !== 'visible' || overflowY !== 'visible';
    };
    const visible = (el: Element) => {
      const style = getComputedStyle(el);
      const r = el.getBoundingClientRect();
      return style.visibility !== 'hidden' && style.display !== 'none' && r.width > 0 && r.height > 0 && !el.closest('.visually-hidden');
    };
    // The parts a person reads or works: controls, and elements holding text of their own.
    const parts = Array.from(document.querySelectorAll<HTMLElement>('body *')).filter((el) => {
      if (el.closest('[inert]') || !visible(el)) return false;
      if (el.matches('button, input, select, textarea, [role="checkbox"], [role="switch"], [role="radio"], [role="option"]')) return true;
      if (el.closest('button, [role="option"]')) return false;
      return Array.from(el.childNodes).some((n) => n.nodeType === Node.TEXT_NODE && n.textContent!.trim() !== '');
    });
    // Each part as drawn: its boxes (an inline text broken over lines has one per line), each cut
    // to what its clipping boxes let show.
    const shown = new Map<HTMLElement, DOMRect[]>();
    for (const el of parts) {
      const r = el.getBoundingClientRect();
      const clippers: Element[] = [];
      for (let a = el.parentElement; a && a !== document.body; a = a.parentElement) {
        if (!clips(a)) continue;
        clippers.push(a);
        const c = a.getBoundingClientRect();
        const scrolls = /auto|scroll/.test(getComputedStyle(a).overflowY);
        // Cut across, unless the text is meant to end in an ellipsis there.
        if ((r.right > c.right + 1 || r.left < c.left - 1) && !ellipsized(el) && !ellipsized(a)) {
          faults.push(`${name(el)} is cut off across by ${name(a)}`);
        }
        // Cut at the top or bottom of a box that does not scroll.
        if (!scrolls && (r.bottom > c.bottom + 1 || r.top < c.top - 1)) faults.push(`${name(el)} is cut off by the height of ${name(a)}`);
      }
      const boxes: DOMRect[] = [];
      for (const box of Array.from(el.getClientRects())) {
        let { left, right, top, bottom } = box;
        for (const a of clippers) {
          const c = a.getBoundingClientRect();
          left = Math.max(left, c.left);
          right = Math.min(right, c.right);
          top = Math.max(top, c.top);
          bottom = Math.min(bottom, c.bottom);
        }
        if (right - left <= 1 || bottom - top <= 1) continue;
        if (right > window.innerWidth + 1 || left < -1) {
          faults.push(`${name(el)} runs past the window's edge (${Math.round(left)}–${Math.round(right)} of ${window.innerWidth})`);
        }
        boxes.push(new DOMRect(left, top, right - left, bottom - top));
      }
      if (boxes.length > 0) shown.set(el, boxes);
    }
    const entries = [...shown];
    const overlap = (a: DOMRect, b: DOMRect) =>
      Math.min(a.right, b.right) - Math.max(a.left, b.left) > 2 && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 2;
    for (let i = 0; i < entries.length; i += 1) {
      for (let j = i + 1; j < entries.length; j += 1) {
        const [a, boxesA] = entries[i];
        const [b, boxesB] = entries[j];
        if (a.contains(b) || b.contains(a)) continue;
        if (boxesA.some((ra) => boxesB.some((rb) => overlap(ra, rb)))) faults.push(`${name(a)} and ${name(b)} overlap`);
      }
    }
    return faults;
  });
}
