// The page served over HTTP by the loopback server: commands are POSTs to
// /ipc/<command>, events come over one Server-Sent Events stream. The shell's
// updater and restart are commands named "shell:…" on the same path, and so is
// the folder dialog when the program shows the page in a window of its own;
// otherwise the page's own folder chooser lists folders with POSTs to
// /shell/list-folders.

import type { FolderListing } from './records';
import { createShellUpdater } from './shellUpdater';
import { HandlerTable, type Transport, type Unsubscribe } from './transport';

/** The part of the EventSource API this transport uses. */
export interface EventStream {
  addEventListener(type: string, listener: (event: MessageEvent) => void): void;
  close(): void;
}
export type EventStreamFactory = (url: string) => EventStream;

export interface LoopbackOptions {
  /** Scheme, host and port of the server, without a trailing slash. */
  origin: string;
  token: string;
  fetch?: typeof fetch;
  openEventStream?: EventStreamFactory;
  /** The server is the desktop program's, which offers its folder dialog ("shell:pick_folder"). */
  folderDialog?: boolean;
}

/** The access token handed to the page in its address as "#token=TOKEN". */
export function tokenFromFragment(hash: string): string {
  return new URLSearchParams(hash.replace(/^#/, '')).get('token') ?? '';
}

/** Where this tab keeps the token once its address no longer shows it. */
const TOKEN_KEY = 'dustwick-token';

/** The parts of a window that takeToken uses. */
export interface AddressWindow {
  location: Pick<Location, 'hash' | 'pathname' | 'search'>;
  history: Pick<History, 'replaceState' | 'state'>;
  sessionStorage: Pick<Storage, 'getItem' | 'setItem'>;
}

/**
 * The access token, taken out of the page's address once read, so that it stays out of the
 * browser's history, bookmarks, shared links and screenshots. This tab keeps it in its session
 * storage, so that a reload (whose address has no token any more) carries on; the rest of the
 * fragment, such as "host=window", stays in the address.
 */
export function takeToken(win: AddressWindow): string {
  const params = new URLSearchParams(win.location.hash.replace(/^#/, ''));
  const fromAddress = params.get('token');
  if (fromAddress === null) {
    try {
      return win.sessionStorage.getItem(TOKEN_KEY) ?? '';
    } catch {
      return '';
    }
  }
  params.delete('token');
  const rest = params.toString();
  win.history.replaceState(win.history.state, '', `${win.location.pathname}${win.location.search}${rest ? `#${rest}` : ''}`);
  try {
    win.sessionStorage.setItem(TOKEN_KEY, fromAddress);
  } catch {
    // Without storage the page works until it is reloaded.
  }
  return fromAddress;
}

/**
 * Whether the address says the page is shown in the desktop program's own
 * window ("#token=TOKEN&host=window"), whose shell can open a folder dialog.
 */
export function hostedInWindow(hash: string): boolean {
  return new URLSearchParams(hash.replace(/^#/, '')).get('host') === 'window';
}

const SHELL_PICK_FOLDER = 'shell:pick_folder';

export function createLoopbackTransport(options: LoopbackOptions): Transport {
  const doFetch = options.fetch ?? ((input, init) => fetch(input, init));
  const openEventStream =
    options.openEventStream ?? ((url: string) => new EventSource(url) as EventStream);
  const handlers = new HandlerTable<unknown>();
  let stream: EventStream | null = null;
  const streamNames = new Set<string>();

  // One stream for the whole page, opened with the first subscription; the
  // stream gets one listener per event name and fans out locally.
  function streamListener(name: string) {
    return (message: MessageEvent) => {
      let payload: unknown;
      try {
        payload = JSON.parse(String(message.data));
      } catch {
        return;
      }
      handlers.dispatch(name, payload);
    };
  }

  /** One POST of the protocol: {"ok": value} or {"error": text}; `what` names it in the transport's own failures. */
  async function post(path: string, args: Record<string, unknown>, what: string): Promise<unknown> {
    let response: Response;
    try {
      response = await doFetch(`${options.origin}${path}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Dustwick-Token': options.token },
        body: JSON.stringify(args),
      });
    } catch (cause) {
      throw `Could not reach the Dustwick back end: ${cause instanceof Error ? cause.message : String(cause)}`;
    }
    if (response.status === 403) {
      throw 'The Dustwick back end refused the request: this page was opened without its valid access token.';
    }
    if (!response.ok) {
      throw `The Dustwick back end answered "${what}" with HTTP status ${response.status}.`;
    }
    let reply: unknown;
    try {
      reply = await response.json();
    } catch {
      throw `The Dustwick back end sent an unreadable reply to "${what}".`;
    }
    if (reply !== null && typeof reply === 'object') {
      if ('error' in reply) throw (reply as { error: unknown }).error;
      if ('ok' in reply) return (reply as { ok: unknown }).ok;
    }
    throw `The Dustwick back end sent an unreadable reply to "${what}".`;
  }

  function call(command: string, args: Record<string, unknown>): Promise<unknown> {
    return post(`/ipc/${encodeURIComponent(command)}`, args, command);
  }

  async function listFolders(path: string): Promise<FolderListing> {
    return (await post('/shell/list-folders', { path }, 'list folders')) as FolderListing;
  }

  function listen(event: string, handler: (payload: unknown) => void): Unsubscribe {
    if (!stream) {
      stream = openEventStream(`${options.origin}/events?token=${encodeURIComponent(options.token)}`);
    }
    if (!streamNames.has(event)) {
      streamNames.add(event);
      stream.addEventListener(event, streamListener(event));
    }
    handlers.add(event, handler);
    return () => handlers.remove(event, handler);
  }

  return {
    call,
    listen,
    // A browser never reveals where a dropped file or folder lives on disk
    // (a drop event carries File objects, not paths), so over this transport
    // there is nothing to hand on and no drop is ever reported.
    listenDrops: () => () => {},
    dropsCarryPaths: false,
    // Only the desktop program says "host=window"; dustwick-web has no tray and no login item.
    desktopProgram: options.folderDialog === true,
    // A page in a browser has no folder dialog: only the desktop program can
    // show one. The updater and the restart are the server's.
    shell: options.folderDialog
      ? {
          async pickFolder() {
            const chosen = await call(SHELL_PICK_FOLDER, {});
            return typeof chosen === 'string' && chosen !== '' ? chosen : null;
          },
          ...createShellUpdater(call, listen),
          listFolders,
        }
      : { ...createShellUpdater(call, listen), listFolders },
  };
}
