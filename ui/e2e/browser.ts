// Debian's Chromium, headless, driven by playwright-core. No browser is ever
// downloaded: the one installed by the system is used, with a profile and a
// home folder of its own in the run's scratch folder.

import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { insideFixture, type Fixture } from './fixture';

export const CHROMIUM = process.env.DW_E2E_CHROMIUM ?? '/usr/bin/chromium';

export async function launchBrowser(scratch: string): Promise<BrowserContext> {
  const home = join(scratch, 'chromium-home');
  mkdirSync(home, { recursive: true });
  return chromium.launchPersistentContext(join(scratch, 'chromium-profile'), {
    executablePath: CHROMIUM,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
    // Chromium writes below ~/.config and ~/.cache even with a profile folder of its own.
    env: { PATH: process.env.PATH ?? '/usr/bin:/bin', HOME: home, XDG_CONFIG_HOME: join(home, '.config'), XDG_CACHE_HOME: join(home, '.cache') },
    viewport: { width: 1100, height: 720 },
    locale: 'en-US',
    timeout: 30_000,
  });
}

/** One "scan-progress" report as the back end sent it. */
export interface ScanReport {
  percent: number;
  currentPath: string;
}

/** What the page showed between the test's looks: progress seen, and when things appeared. */
export interface PageRecord {
  /** Every "scan-progress" report that reached the page, in order. */
  scanReports: ScanReport[];
  percents: string[];
  scanPaths: string[];
  homeAt: number | null;
  clickAt: number | null;
  toolAt: number | null;
  firstContentfulPaint: number | null;
}

// Runs in the page before its own scripts. Times are from the start of the
// navigation; each is taken once the changed page has had a frame to paint.
function recordPage() {
  const rec: PageRecord = {
    scanReports: [],
    percents: [],
    scanPaths: [],
    homeAt: null,
    clickAt: null,
    toolAt: null,
    firstContentfulPaint: null,
  };
  (window as unknown as { __e2e: PageRecord }).__e2e = rec;
  // The page's one event stream, heard as well: what the back end sent, whatever was drawn of it.
  const PageEventSource = window.EventSource;
  window.EventSource = class extends PageEventSource {
    constructor(url: string | URL, init?: EventSourceInit) {
      super(url, init);
      this.addEventListener('scan-progress', (e) => rec.scanReports.push(JSON.parse((e as MessageEvent).data)));
    }
  };
  const afterPaint = (set: (t: number) => void) => requestAnimationFrame(() => setTimeout(() => set(performance.now())));
  let homePending = false;
  let toolPending = false;
  const look = () => {
    if (rec.homeAt === null && !homePending && document.querySelector('.home-grid')) {
      homePending = true;
      afterPaint((t) => (rec.homeAt = t));
    }
    if (rec.clickAt !== null && rec.toolAt === null && !toolPending && document.querySelector('.launcher')) {
      toolPending = true;
      afterPaint((t) => (rec.toolAt = t));
    }
    const percent = document.querySelector('.orb-percent')?.textContent;
    if (percent && rec.percents[rec.percents.length - 1] !== percent) rec.percents.push(percent);
    const path = document.querySelector('.scan-path')?.textContent;
    if (path && rec.scanPaths[rec.scanPaths.length - 1] !== path) rec.scanPaths.push(path);
  };
  new MutationObserver(look).observe(document, { subtree: true, childList: true, characterData: true });
  addEventListener('pointerdown', () => rec.clickAt ?? (rec.clickAt = performance.now()), true);
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) if (e.name === 'first-contentful-paint') rec.firstContentfulPaint = e.startTime;
  }).observe({ type: 'paint', buffered: true });
}

export async function openPage(context: BrowserContext): Promise<Page> {
  const page = await context.newPage();
  await page.addInitScript(recordPage);
  return page;
}

export function pageRecord(page: Page): Promise<PageRecord> {
  return page.evaluate(() => (window as unknown as { __e2e: PageRecord }).__e2e);
}

export interface CleanGuard {
  /** The path lists of the cleans let through, in order. */
  sent: string[][];
  /** Cleans stopped before they reached the back end, with the reason. */
  refused: string[];
}

/**
 * The last line of defence: every clean request passes here on its way to the
 * back end, and one naming anything outside the fixture is dropped unsent.
 */
export async function guardCleans(page: Page, fixture: Fixture): Promise<CleanGuard> {
  const guard: CleanGuard = { sent: [], refused: [] };
  await page.route('**/ipc/clean_files', async (route) => {
    let paths: unknown;
    try {
      paths = (route.request().postDataJSON() as { paths?: unknown } | null)?.paths;
    } catch {
      paths = undefined;
    }
    const list = Array.isArray(paths) ? paths : [];
    const outside = list.filter((p) => typeof p !== 'string' || !insideFixture(fixture, p));
    if (!Array.isArray(paths) || outside.length > 0) {
      guard.refused.push(Array.isArray(paths) ? `paths outside ${fixture.root}: ${outside.slice(0, 5).join(', ')}` : 'no path list');
      await route.abort('blockedbyclient');
      return;
    }
    guard.sent.push(list as string[]);
    await route.continue();
  });
  return guard;
}
