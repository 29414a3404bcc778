// The page inside the Windows program's own window (WebView2). Calls go out as web messages
// {id, cmd, args}, with the same call ids (a random prefix drawn at each page load, then a
// counter) and the same command and event names as the other transports; the window answers with
// messages of its own:
//   {reply: id, ok: value} | {reply: id, error: text}   the outcome of call id
//   {event: name, payload}                               a back-end or shell event
//   {drop: [paths]}                                      files or folders dropped on the window
// A page cannot tell where a dropped file lies, but the window can: a drop goes to it as the
// message {drop: true} with the dropped File objects beside it, and it answers with the paths.
// The shell's own services travel the same way, as commands named "shell:…".

import { loadPrefix, windowTransport } from './nativeTransport';
import { HandlerTable, type DropHandler, type Transport } from './transport';

/** The part of `window.chrome.webview` this transport uses. */
export interface WebViewHost {
  postMessage(message: unknown): void;
  postMessageWithAdditionalObjects?(message: unknown, additionalObjects: ArrayLike<unknown>): void;
  addEventListener(type: 'message', listener: (event: { data: unknown }) => void): void;
}

/** The globals of the window that the WebView2 channel uses. */
export interface WebViewWindow {
  chrome?: { webview?: WebViewHost };
  addEventListener(type: 'drop', listener: (event: { dataTransfer: { files: ArrayLike<unknown> } | null }) => void): void;
}

/** The largest message the window reads, in UTF-8 bytes (the loopback server's body limit). */
export const MAX_MESSAGE_BYTES = 16 * 1024 * 1024;

export function hasWebViewChannel(win: object): boolean {
  const webview = (win as { chrome?: { webview?: Partial<WebViewHost> } }).chrome?.webview;
  return typeof webview?.postMessage === 'function' && typeof webview.addEventListener === 'function';
}

function utf8Length(text: string): number {
  // Every UTF-16 unit is at most three bytes: only a text that might be too long is counted.
  return text.length * 3 <= MAX_MESSAGE_BYTES ? text.length : new TextEncoder().encode(text).length;
}

interface Pending {
  resolve(value: unknown): void;
  reject(reason: unknown): void;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

export function createWebViewTransport(win: WebViewWindow, prefix: string = loadPrefix()): Transport {
  const host = win.chrome?.webview;
  const pending = new Map<string, Pending>();
  const events = new HandlerTable<unknown>();
  const drops = new Set<DropHandler>();
  let nextId = 1;

  host?.addEventListener('message', ({ data }) => {
    if (!isRecord(data)) return;
    if ('reply' in data) {
      if (typeof data.reply !== 'string') return;
      const call = pending.get(data.reply);
      if (!call) return;
      pending.delete(data.reply);
      if ('error' in data) call.reject(data.error);
      else if ('ok' in data) call.resolve(data.ok);
      else call.reject('The Dustwick window sent an unreadable reply.');
    } else if (typeof data.event === 'string') {
      events.dispatch(data.event, data.payload ?? null);
    } else if (Array.isArray(data.drop)) {
      const paths = data.drop.filter((p): p is string => typeof p === 'string');
      if (paths.length > 0) for (const handler of [...drops]) handler(paths);
    }
  });

  // The window is told of every drop that carries files; the frame keeps the view from opening
  // them as pages of their own.
  win.addEventListener('drop', (event) => {
    const files = event.dataTransfer?.files;
    if (!files || files.length === 0 || !host?.postMessageWithAdditionalObjects) return;
    try {
      host.postMessageWithAdditionalObjects({ drop: true }, files);
    } catch {
      // A drop the window cannot take is a drop that did not happen.
    }
  });

  function call(command: string, args: Record<string, unknown>): Promise<unknown> {
    return new Promise((resolve, reject) => {
      if (!host) {
        reject('The Dustwick window is not available.');
        return;
      }
      const id = `${prefix}-${nextId++}`;
      const message = { id, cmd: command, args };
      let size: number;
      try {
        size = utf8Length(JSON.stringify(message));
      } catch (cause) {
        reject(`Could not send "${command}" to the Dustwick window: ${cause instanceof Error ? cause.message : String(cause)}`);
        return;
      }
      // The window drops a larger message unread, so its call would never be answered.
      if (size > MAX_MESSAGE_BYTES) {
        reject(`The request "${command}" is too large for the Dustwick window (${size} bytes, at most ${MAX_MESSAGE_BYTES}).`);
        return;
      }
      pending.set(id, { resolve, reject });
      try {
        host.postMessage(message);
      } catch (cause) {
        pending.delete(id);
        reject(`Could not reach the Dustwick window: ${cause instanceof Error ? cause.message : String(cause)}`);
      }
    });
  }

  return windowTransport(call, events, drops);
}
