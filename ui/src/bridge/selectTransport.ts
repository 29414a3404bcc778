import { createLoopbackTransport, hostedInWindow, takeToken } from './loopbackTransport';
import { createNativeTransport, hasNativeChannel, type NativeWindow } from './nativeTransport';
import type { Transport } from './transport';

/** The desktop window's channel when the page runs inside it, else the loopback server that served it. */
export function selectTransport(win: Window & NativeWindow): Transport {
  if (hasNativeChannel(win)) return createNativeTransport(win);
  // Read before the token leaves the address.
  const folderDialog = hostedInWindow(win.location.hash);
  return createLoopbackTransport({
    origin: win.location.origin,
    token: takeToken(win),
    folderDialog,
  });
}
