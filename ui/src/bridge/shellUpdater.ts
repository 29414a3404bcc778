// The shell's updater and restart as the page reaches them in either host: commands named
// "shell:…" sent like any other command, and the download's reports as the "update-download"
// event. The desktop window and the loopback server answer them the same way.

import type { DownloadEvent, ShellServices, Unsubscribe, UpdateOffer } from './transport';

export const SHELL_CHECK_UPDATE = 'shell:check_update';
export const SHELL_DOWNLOAD_AND_INSTALL = 'shell:download_and_install';
export const SHELL_RESTART = 'shell:restart';
/** The event through which the host reports the download of an update. */
export const UPDATE_DOWNLOAD_EVENT = 'update-download';

type Call = (command: string, args: Record<string, unknown>) => Promise<unknown>;
type Listen = (event: string, handler: (payload: unknown) => void) => Unsubscribe;

export function createShellUpdater(
  call: Call,
  listen: Listen,
): Pick<ShellServices, 'checkUpdate' | 'downloadAndInstall' | 'restart'> {
  return {
    async checkUpdate() {
      return toOffer(await call(SHELL_CHECK_UPDATE, {}));
    },
    async downloadAndInstall(version, onEvent) {
      // Listening before the call goes out, so the first report is never missed.
      const stop = listen(UPDATE_DOWNLOAD_EVENT, (payload) => {
        const report = asDownloadEvent(payload);
        if (report) onEvent(report);
      });
      try {
        await call(SHELL_DOWNLOAD_AND_INSTALL, { version });
      } finally {
        stop();
      }
    },
    async restart() {
      await call(SHELL_RESTART, {});
    },
  };
}

function toOffer(value: unknown): UpdateOffer | null {
  if (value === null || typeof value !== 'object') return null;
  const v = value as Record<string, unknown>;
  if (typeof v.version !== 'string') return null;
  return {
    version: v.version,
    currentVersion: typeof v.currentVersion === 'string' ? v.currentVersion : '',
    date: typeof v.date === 'string' ? v.date : null,
    body: typeof v.body === 'string' ? v.body : '',
  };
}

function asDownloadEvent(value: unknown): DownloadEvent | null {
  if (value === null || typeof value !== 'object') return null;
  const v = value as Record<string, unknown>;
  switch (v.event) {
    case 'Started':
      return { event: 'Started', contentLength: typeof v.contentLength === 'number' ? v.contentLength : null };
    case 'Progress':
      return { event: 'Progress', chunkLength: typeof v.chunkLength === 'number' ? v.chunkLength : 0 };
    case 'Finished':
      return { event: 'Finished' };
    default:
      return null;
  }
}
