// How the page reaches the back end and the window shell. Everything above
// this interface (the back-end client, the frame, the screens) is the same
// whichever way the page is hosted.

import type { FolderListing } from './records';

export type Unsubscribe = () => void;
export type EventHandler = (payload: unknown) => void;
export type DropHandler = (paths: string[]) => void;

/** What the shell's updater offers when a newer version exists. */
export interface UpdateOffer {
  version: string;
  currentVersion: string;
  date: string | null;
  /** The release notes; empty when the offer has none. */
  body: string;
}

/** The updater's reports while it downloads an offer. */
export type DownloadEvent =
  | { event: 'Started'; contentLength: number | null }
  | { event: 'Progress'; chunkLength: number }
  | { event: 'Finished' };

/**
 * Services of the window shell that have no back-end command. A transport
 * lists only those its host really offers; an absent one is not there.
 */
export interface ShellServices {
  /** A single folder, or null when the dialog is closed without a choice. */
  pickFolder(): Promise<string | null>;
  /**
   * The sub-folders of a folder, for a host without a folder dialog of its
   * own: the page then draws its own chooser over this listing.
   */
  listFolders(path: string): Promise<FolderListing>;
  /** The offer, or null when no newer version exists. */
  checkUpdate(): Promise<UpdateOffer | null>;
  /** Downloads, verifies and installs the offer of the given version. */
  downloadAndInstall(version: string, onEvent: (e: DownloadEvent) => void): Promise<void>;
  restart(): Promise<void>;
}

export interface Transport {
  /**
   * Sends one command with its arguments. Resolves with the reply's value;
   * rejects with the back end's error exactly as sent (as a rule a text), or
   * with a text of the transport's own when the reply cannot be had.
   */
  call(command: string, args: Record<string, unknown>): Promise<unknown>;
  /** Hands every payload of the named back-end event to the handler. */
  listen(event: string, handler: EventHandler): Unsubscribe;
  /** Hands the paths of every drop onto the window to the handler. */
  listenDrops(handler: DropHandler): Unsubscribe;
  /** Whether the host learns where a dropped folder lies; a browser never does. */
  readonly dropsCarryPaths: boolean;
  /**
   * Whether the desktop program shows the page in its own window (it then has a tray icon and
   * can start at login); false for a browser tab served by dustwick-web.
   */
  readonly desktopProgram: boolean;
  readonly shell: Partial<ShellServices>;
}

/** A set of handlers per name, each called with a payload; used by both transports. */
export class HandlerTable<P> {
  private readonly table = new Map<string, Set<(payload: P) => void>>();

  add(name: string, handler: (payload: P) => void): void {
    let set = this.table.get(name);
    if (!set) {
      set = new Set();
      this.table.set(name, set);
    }
    set.add(handler);
  }

  remove(name: string, handler: (payload: P) => void): void {
    const set = this.table.get(name);
    if (!set) return;
    set.delete(handler);
    if (set.size === 0) this.table.delete(name);
  }

  /** Calls every handler of the name; a handler added or removed meanwhile does not disturb the round. */
  dispatch(name: string, payload: P): void {
    const set = this.table.get(name);
    if (!set) return;
    for (const handler of [...set]) {
      if (set.has(handler)) handler(payload);
    }
  }
}
