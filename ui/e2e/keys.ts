// Driving the page by keyboard alone and asking where the focus is: Tab until
// a control has it, and checks that the focus sits where a step should leave it
// and can be seen there. Nothing here moves or presses the mouse; the page
// counts pointer presses from its start, and a journey checks there were none.

import type { Locator, Page } from 'playwright-core';
import { expect } from 'vitest';

/** Runs in the page before its own scripts: pointer presses, and every sentence said through the live region. */
export function recordKeyboardJourney() {
  const rec = { pointerPresses: 0, said: [] as string[] };
  (window as unknown as { __keys: typeof rec }).__keys = rec;
  for (const type of ['pointerdown', 'mousedown']) addEventListener(type, () => (rec.pointerPresses += 1), true);
  new MutationObserver((changes) => {
    for (const change of changes) {
      for (const node of Array.from(change.addedNodes)) {
        if (node instanceof HTMLElement && node.parentElement?.matches('.announcements')) rec.said.push(node.textContent ?? '');
      }
    }
  }).observe(document, { subtree: true, childList: true });
}

export interface KeyboardRecord {
  pointerPresses: number;
  said: string[];
}

export function keyboardRecord(page: Page): Promise<KeyboardRecord> {
  return page.evaluate(() => (window as unknown as { __keys: KeyboardRecord }).__keys);
}

/** The focused element as a person would name it: its role (or tag) and its accessible name, roughly. */
export function describeFocus(page: Page): Promise<string> {
  return page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return 'nothing (the page itself)';
    const label = el.getAttribute('aria-label') ?? (el as HTMLElement).innerText?.trim().split('\n')[0] ?? '';
    return `${el.getAttribute('role') ?? el.tagName.toLowerCase()} "${label}"`;
  });
}

const hasFocus = (target: Locator) => target.evaluate((el) => el === document.activeElement).catch(() => false);

/** The focus is on `target` (allowing the page a moment to move it there), and a ring shows it. */
export async function expectFocus(page: Page, target: Locator, step: string): Promise<void> {
  await expect.poll(async () => ((await hasFocus(target)) ? 'there' : await describeFocus(page)), { message: step, timeout: 10_000 }).toBe('there');
  await expectFocusVisible(page, step);
}

/** The focused element shows the keyboard's focus ring. */
export async function expectFocusVisible(page: Page, step: string): Promise<void> {
  const ring = await page.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    if (!el || el === document.body) return 'no focus';
    const style = getComputedStyle(el);
    const width = Number.parseFloat(style.outlineWidth);
    return el.matches(':focus-visible') && style.outlineStyle !== 'none' && width >= 2 ? 'shown' : `not shown (${style.outlineStyle} ${style.outlineWidth})`;
  });
  expect(ring, `focus ring after: ${step}`).toBe('shown');
}

/**
 * Presses Tab (or Shift+Tab) until `target` has the focus, at most `most` times, checking the
 * ring at every stop on the way; fails naming where the focus went.
 */
export async function tabTo(page: Page, target: Locator, step: string, { back = false, most = 40 } = {}): Promise<void> {
  const path: string[] = [];
  for (let i = 0; i < most; i += 1) {
    if (await hasFocus(target)) {
      await expectFocusVisible(page, step);
      return;
    }
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
    path.push(await describeFocus(page));
    if (path.at(-1) !== 'nothing (the page itself)') await expectFocusVisible(page, `${step}, on the way at ${path.at(-1)}`);
  }
  throw new Error(`${step}: ${back ? 'Shift+Tab' : 'Tab'} never reached the control; the focus went ${path.join(' → ')}`);
}

/** Tabs to `target` and presses `key` on it. */
export async function activate(page: Page, target: Locator, step: string, key = 'Enter', options: { back?: boolean } = {}): Promise<void> {
  await tabTo(page, target, step, options);
  await page.keyboard.press(key);
}
