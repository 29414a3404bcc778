import { createLoopbackTransport, hostedInWindow, tokenFromFragment } from './loopbackTransport';
import { createNativeTransport, hasNativeChannel, type NativeWindow } from './nativeTransport';
import type { Transport } from './transport';

/** The desktop window's channel when the page runs inside it, else the loopback server that served it. */
export function selectTransport(win: Window & NativeWindow): Transport {
  if (hasNativeChannel(win)) return createNativeTransport(win);
  return createLoopbackTransport({
    origin: win.location.origin,
    token: tokenFromFragment(win.location.hash),
    folderDialog: hostedInWindow(win.location.hash),
  });
}
