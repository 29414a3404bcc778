// The start-up every browser suite shares: where the build's shell and the
// screenshots are, a scratch folder of the suite's own, Debian's Chromium
// started once before the first test (with one more try), and the loopback
// shells a test starts, stopped after it. Every screenshot is also a look by
// axe: a state worth a picture is a state that must be usable by everyone.

import { mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll } from 'vitest';
import { expectAccessible } from './axe';
import { launchBrowser } from './browser';
import type { Fixture } from './fixture';
import { startShell, type RunningShell } from './shell';

const UI = fileURLToPath(new URL('..', import.meta.url));
const BUILD = process.env.DW_E2E_BUILD ?? join(UI, '..', 'build');
const SHELL = process.env.DW_E2E_SHELL ?? join(BUILD, 'src/shell/dustwick-web');
const SHOTS = process.env.DW_E2E_SCREENSHOTS ?? join(BUILD, 'e2e-screenshots');
const SCRATCH = process.env.DW_E2E_SCRATCH ?? join(BUILD, 'e2e-run');

export interface BrowserSuite {
  /** The suite's own scratch folder, emptied before it starts. */
  readonly scratch: string;
  /** The browser; there from the first test on. */
  readonly context: BrowserContext;
  /** Starts dustwick-web against a fixture; it is stopped when the test ends. */
  startShell(fixture: Fixture): Promise<RunningShell>;
  /** Starts dustwick-web for several tests in turn; it is stopped after the suite's last test. */
  startSharedShell(fixture: Fixture): Promise<RunningShell>;
  /** Saves the page as `name`.png in the run's screenshot folder, then fails on any axe violation in it. */
  shot(page: Page, name: string): Promise<Buffer>;
  /** Where the screenshot `name` goes, for a picture taken another way (then checked with `expectAccessible`). */
  shotPath(name: string): string;
}

export interface SuiteOptions {
  /** Removes the scratch folder after the last test, within this many ms (a big fixture takes a while). */
  removeScratchWithin?: number;
}

/** Registers the suite's hooks; call once at the top of a suite's file. */
export function browserSuite(name: string, options: SuiteOptions = {}): BrowserSuite {
  const scratch = join(SCRATCH, name);
  const running: RunningShell[] = [];
  const shared: RunningShell[] = [];
  let context: BrowserContext | undefined;

  beforeAll(async () => {
    let t = Date.now();
    rmSync(scratch, { recursive: true, force: true });
    mkdirSync(SHOTS, { recursive: true });
    console.log(`[setup] scratch cleared in ${Date.now() - t} ms`);
    t = Date.now();
    try {
      context = await launchBrowser(scratch);
    } catch (err) {
      // A browser that does not come up is the machine's trouble, not the page's: one more try.
      console.warn(`[setup] Chromium did not start (${(err as Error).message.split('\n')[0]}); trying once more`);
      rmSync(join(scratch, 'chromium-profile'), { recursive: true, force: true });
      context = await launchBrowser(scratch);
    }
    console.log(`[setup] browser started in ${Date.now() - t} ms`);
  });

  afterEach(async () => {
    await Promise.all(running.splice(0).map((s) => s.stop()));
  });

  afterAll(async () => {
    await Promise.all(shared.splice(0).map((s) => s.stop()));
    await context?.close();
    if (options.removeScratchWithin !== undefined) rmSync(scratch, { recursive: true, force: true });
  }, options.removeScratchWithin ?? 30_000);

  return {
    scratch,
    get context() {
      if (!context) throw new Error('the browser is not started yet: use the context inside a test');
      return context;
    },
    async startShell(fixture) {
      const shell = await startShell(SHELL, fixture);
      running.push(shell);
      return shell;
    },
    async startSharedShell(fixture) {
      const shell = await startShell(SHELL, fixture);
      shared.push(shell);
      return shell;
    },
    shotPath: (name) => join(SHOTS, `${name}.png`),
    async shot(page, name) {
      const picture = await page.screenshot({ path: join(SHOTS, `${name}.png`) });
      await expectAccessible(page, name);
      return picture;
    },
  };
}
