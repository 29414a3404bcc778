// axe-core in the page under test: every rule it runs by default (the WCAG A
// and AA rules and its best practices), on the whole document as it is drawn.
// The engine comes from the page's own npm modules and is put into the page
// through the debugging channel, which the page's content policy does not
// govern; nothing is fetched.

import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import type { Page } from 'playwright-core';
import { expect } from 'vitest';

const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

/** One rule broken, with where. */
export interface AxeViolation {
  rule: string;
  impact: string | null;
  help: string;
  /** Each element that breaks it: its selector and what axe says about it. */
  nodes: string[];
}

interface AxeOptions {
  resultTypes: string[];
  rules?: Record<string, { enabled: boolean }>;
}

interface AxeWindow {
  axe?: {
    run(context: Document, options: AxeOptions): Promise<{
      violations: { id: string; impact?: string | null; help: string; nodes: { target: unknown[]; failureSummary?: string }[] }[];
    }>;
  };
}

/**
 * Runs axe over the page as it is now; the engine is put in on the first call after each
 * navigation. Under forced colours the system's palette replaces the page's, which axe cannot
 * see (it measures the page's own colours against the system's background): the contrast rule
 * is left to the runs in the page's own colours.
 */
export async function axeViolations(page: Page): Promise<AxeViolation[]> {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(AXE_SOURCE);
  return page.evaluate(async () => {
    const forced = matchMedia('(forced-colors: active)').matches;
    const options: AxeOptions = { resultTypes: ['violations'], ...(forced ? { rules: { 'color-contrast': { enabled: false } } } : {}) };
    const { violations } = await (window as unknown as AxeWindow).axe!.run(document, options);
    return violations.map((v) => ({
      rule: v.id,
      impact: v.impact ?? null,
      help: v.help,
      nodes: v.nodes.map((n) => `${n.target.join(' ')}: ${(n.failureSummary ?? '').replace(/\s+/g, ' ').trim()}`),
    }));
  });
}

/** Fails on any violation; prints one "[axe]" line per state, which the suite's summary collects. */
export async function expectAccessible(page: Page, state: string): Promise<void> {
  const started = Date.now();
  const found = await axeViolations(page);
  const count = found.reduce((n, v) => n + v.nodes.length, 0);
  const rules = found.length > 0 ? ` (${found.map((v) => `${v.rule} ×${v.nodes.length}`).join(', ')})` : '';
  console.log(`[axe] ${state}: ${count} violations${rules}, checked in ${Date.now() - started} ms`);
  // Soft: the journey goes on, so one run lists every state's violations; the test still fails.
  expect.soft(found, `axe on ${state}`).toEqual([]);
}
