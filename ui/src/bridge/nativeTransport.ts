// The page inside the desktop window. Calls go out as messages
// {id, cmd, args} to the window's "dustwick" message handler; the host answers
// by calling the functions this transport puts on window.__dustwick:
//   reply(id, {ok: value} | {error: text})   the outcome of call id
// Call ids carry a random prefix drawn at each page load: the back end may
// still answer a call of an earlier load, and that reply must not settle a
// call of this one.
//   event(name, payload)                     a back-end or shell event
//   drop(paths)                              files or folders dropped on the window
// The shell's own services travel the same way, as commands named "shell:…".

import { createShellUpdater } from './shellUpdater';
import { HandlerTable, type DropHandler, type ShellServices, type Transport } from './transport';

export interface NativeMessageHandler {
  postMessage(message: unknown): void;
}

export interface NativeCallbacks {
  reply(id: unknown, outcome: unknown): void;
  event(name: string, payload: unknown): void;
  drop(paths: unknown): void;
}

/** The globals of the window that the native channel uses. */
export interface NativeWindow {
  webkit?: { messageHandlers?: { dustwick?: NativeMessageHandler } };
  __dustwick?: NativeCallbacks;
}

export const SHELL_PICK_FOLDER = 'shell:pick_folder';

export function hasNativeChannel(win: NativeWindow): boolean {
  return win.webkit?.messageHandlers?.dustwick !== undefined;
}

/** A prefix no earlier load of the page is likely to have drawn. */
export function loadPrefix(): string {
  const bytes = new Uint8Array(8);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

interface Pending {
  resolve(value: unknown): void;
  reject(reason: unknown): void;
}

export function createNativeTransport(win: NativeWindow, prefix: string = loadPrefix()): Transport {
  const host = win.webkit?.messageHandlers?.dustwick;
  const pending = new Map<string, Pending>();
  const events = new HandlerTable<unknown>();
  const drops = new Set<DropHandler>();
  let nextId = 1;

  win.__dustwick = {
    reply(id, outcome) {
      if (typeof id !== 'string') return;
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      if (outcome !== null && typeof outcome === 'object' && 'error' in outcome) {
        call.reject((outcome as { error: unknown }).error);
      } else if (outcome !== null && typeof outcome === 'object' && 'ok' in outcome) {
        call.resolve((outcome as { ok: unknown }).ok);
      } else {
        call.reject('The Dustwick window sent an unreadable reply.');
      }
    },
    event(name, payload) {
      events.dispatch(name, payload);
    },
    drop(paths) {
      if (!Array.isArray(paths)) return;
      const texts = paths.filter((p): p is string => typeof p === 'string');
      for (const handler of [...drops]) handler(texts);
    },
  };

  function call(command: string, args: Record<string, unknown>): Promise<unknown> {
    return new Promise((resolve, reject) => {
      if (!host) {
        reject('The Dustwick window is not available.');
        return;
      }
      const id = `${prefix}-${nextId++}`;
      pending.set(id, { resolve, reject });
      try {
        host.postMessage({ id, cmd: command, args });
      } catch (cause) {
        pending.delete(id);
        reject(`Could not reach the Dustwick window: ${cause instanceof Error ? cause.message : String(cause)}`);
      }
    });
  }

  return windowTransport(call, events, drops);
}

/** What both window transports answer beyond `call`: events, drops, and the shell's services. */
export function windowTransport(
  call: Transport['call'],
  events: HandlerTable<unknown>,
  drops: Set<DropHandler>,
): Transport {
  function listen(event: string, handler: (payload: unknown) => void) {
    events.add(event, handler);
    return () => events.remove(event, handler);
  }

  // The window has a folder dialog of its own, so it lists no folders for the page.
  const shell: Omit<ShellServices, 'listFolders'> = {
    async pickFolder() {
      const chosen = await call(SHELL_PICK_FOLDER, {});
      return typeof chosen === 'string' && chosen !== '' ? chosen : null;
    },
    ...createShellUpdater(call, listen),
  };

  return {
    call,
    listen,
    listenDrops(handler) {
      drops.add(handler);
      return () => drops.delete(handler);
    },
    dropsCarryPaths: true,
    desktopProgram: true,
    shell,
  };
}
