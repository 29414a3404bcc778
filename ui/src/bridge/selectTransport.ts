import { createLoopbackTransport, hostedInWindow, takeToken } from './loopbackTransport';
import { createNativeTransport, hasNativeChannel, type NativeWindow } from './nativeTransport';
import type { Transport } from './transport';
import { createWebViewTransport, hasWebViewChannel, type WebViewWindow } from './webviewTransport';

/**
 * The channel of the desktop window the page runs in (the Linux window's, then the Windows
 * window's), else the loopback server that served it.
 */
export function selectTransport(win: Window & NativeWindow): Transport {
  if (hasNativeChannel(win)) return createNativeTransport(win);
  if (hasWebViewChannel(win)) return createWebViewTransport(win as unknown as WebViewWindow);
  // Read before the token leaves the address.
  const folderDialog = hostedInWindow(win.location.hash);
  return createLoopbackTransport({
    origin: win.location.origin,
    token: takeToken(win),
    folderDialog,
  });
}
