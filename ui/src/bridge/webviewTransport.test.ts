// The Windows window is absent here, so its side of chrome.webview is played by the test: it
// records what the page posts and answers with messages as the window sends them.
import { describe, expect, it } from 'vitest';
import { createBackend } from './backend';
import type { NativeWindow } from './nativeTransport';
import { selectTransport } from './selectTransport';
import { createWebViewTransport, MAX_MESSAGE_BYTES, type WebViewWindow } from './webviewTransport';

interface Posted {
  id: string;
  cmd: string;
  args: Record<string, unknown>;
}

function webviewWindow({ withObjects = true } = {}) {
  const posted: Posted[] = [];
  const withFiles: { message: unknown; files: unknown[] }[] = [];
  const listeners: ((event: { data: unknown }) => void)[] = [];
  const drops: ((event: { dataTransfer: { files: ArrayLike<unknown> } | null }) => void)[] = [];
  const win: WebViewWindow = {
    chrome: {
      webview: {
        postMessage: (m) => posted.push(m as Posted),
        ...(withObjects
          ? { postMessageWithAdditionalObjects: (m: unknown, files: ArrayLike<unknown>) => withFiles.push({ message: m, files: Array.from(files) }) }
          : {}),
        addEventListener: (_type, listener) => listeners.push(listener),
      },
    },
    addEventListener: (_type, listener) => drops.push(listener),
  };
  return {
    win,
    posted,
    withFiles,
    // A message from the window, as the view delivers it: already parsed.
    send: (data: unknown) => listeners.forEach((l) => l({ data })),
    drop: (files: unknown[] | null) => drops.forEach((l) => l({ dataTransfer: files ? { files } : null })),
  };
}

describe('WebView2 window transport', () => {
  it('posts {id, cmd, args} and settles each call by the reply under its id', async () => {
    const { win, posted, send } = webviewWindow();
    const t = createWebViewTransport(win);
    const first = t.call('get_settings', {});
    const second = t.call('clean_files', { paths: [], mode: 'Trash', scope: 'junk' });
    expect(posted.map((p) => p.cmd)).toEqual(['get_settings', 'clean_files']);
    expect(posted[1].args).toEqual({ paths: [], mode: 'Trash', scope: 'junk' });
    expect(posted[0].id).not.toBe(posted[1].id);

    send({ reply: posted[1].id, error: 'invalid clean mode' });
    send({ reply: posted[0].id, ok: null });
    send({ reply: posted[0].id, ok: 'a second reply is ignored' });
    await expect(first).resolves.toBeNull();
    await expect(second).rejects.toBe('invalid clean mode');

    const third = t.call('default_scan_root', {});
    send({ reply: posted[2].id });
    await expect(third).rejects.toBe('The Dustwick window sent an unreadable reply.');
  });

  it('never settles a call with a reply meant for an earlier load of the page, nor with stray messages', async () => {
    const { win, posted, send } = webviewWindow();
    void createWebViewTransport(win).call('scan_junk', {});
    const earlier = posted[0].id;
    const after = createWebViewTransport(win);
    const call = after.call('get_settings', {});
    const current = posted[1].id;
    expect(current.split('-')[0]).not.toBe(earlier.split('-')[0]);

    let settled = false;
    void call.then(() => (settled = true));
    for (const stray of [{ reply: earlier, ok: {} }, { reply: 2, ok: 'number' }, null, 'text', [current], { ok: 1 }])
      send(stray);
    await Promise.resolve();
    expect(settled).toBe(false);
    send({ reply: current, ok: { minimiseToTray: true } });
    await expect(call).resolves.toEqual({ minimiseToTray: true });
  });

  it('fans events out by name until unsubscribed', () => {
    const { win, send } = webviewWindow();
    const b = createBackend(createWebViewTransport(win));
    const tray: unknown[] = [];
    const scheduled: unknown[] = [];
    const stopTray = b.onAppEvent('tray-scan-requested', (p) => tray.push(p));
    b.onAppEvent('scheduled-scan', (p) => scheduled.push(p));
    send({ event: 'tray-scan-requested', payload: null });
    send({ event: 'scheduled-scan', payload: 734003200 });
    stopTray();
    send({ event: 'tray-scan-requested', payload: null });
    expect(tray).toEqual([null]);
    expect(scheduled).toEqual([734003200]);
  });

  it('hands dropped files to the window and the paths it answers with to the page', () => {
    const { win, withFiles, drop, send } = webviewWindow();
    const b = createBackend(createWebViewTransport(win));
    const folders: string[] = [];
    b.onFolderDrop((p) => folders.push(p));

    const files = [{ name: 'Videos' }, { name: 'Music' }];
    drop(files);
    drop([]);  // a drop of text, no files
    drop(null);
    expect(withFiles).toEqual([{ message: { drop: true }, files }]);

    send({ drop: ['C:\\Users\\ann\\Videos', 'C:\\Users\\ann\\Music'] });
    send({ drop: [] });
    send({ drop: [7] });
    expect(folders).toEqual(['C:\\Users\\ann\\Videos']);
    expect(b.folderDropsArrive).toBe(true);
  });

  it('leaves a drop alone where the view cannot carry files to the window', () => {
    const { win, posted, drop } = webviewWindow({ withObjects: false });
    createWebViewTransport(win);
    expect(() => drop([{ name: 'Videos' }])).not.toThrow();
    expect(posted).toEqual([]);
  });

  it('refuses a call too large for the window instead of leaving it unanswered', async () => {
    const { win, posted } = webviewWindow();
    const t = createWebViewTransport(win);
    // Two bytes a character in UTF-8: under the limit in characters, over it in bytes.
    const paths = ['é'.repeat(MAX_MESSAGE_BYTES / 2)];
    await expect(t.call('clean_files', { paths, mode: 'trash', scope: 'junk' })).rejects.toMatch(
      /^The request "clean_files" is too large for the Dustwick window \(\d+ bytes, at most 16777216\)\.$/,
    );
    expect(posted).toEqual([]);
    const fits = t.call('clean_files', { paths: ['a'.repeat(1000)], mode: 'trash', scope: 'junk' });
    expect(posted).toHaveLength(1);
    void fits;
  });

  it('reaches the shell services as shell: commands', async () => {
    const { win, posted, send } = webviewWindow();
    const b = createBackend(createWebViewTransport(win));
    expect(b.folderChooser).toBe('shell');
    expect(b.desktopProgram).toBe(true);
    const pick = b.pickFolder();
    expect(posted.at(-1)!.cmd).toBe('shell:pick_folder');
    send({ reply: posted.at(-1)!.id, ok: 'C:\\Users\\ann\\Videos' });
    await expect(pick).resolves.toBe('C:\\Users\\ann\\Videos');
    const check = b.checkForUpdate();
    expect(posted.at(-1)!.cmd).toBe('shell:check_update');
    send({ reply: posted.at(-1)!.id, ok: null });
    await expect(check).resolves.toBeNull();
  });

  it('is chosen inside the WebView2 window, after the Linux window and before the loopback server', () => {
    const { win, posted } = webviewWindow();
    const page = window as Window & NativeWindow & { chrome?: unknown };
    try {
      page.chrome = win.chrome;
      selectTransport(page).call('cancel_scan', {});
      expect(posted.map((p) => p.cmd)).toEqual(['cancel_scan']);

      const linux: string[] = [];
      page.webkit = { messageHandlers: { dustwick: { postMessage: (m) => linux.push((m as Posted).cmd) } } };
      selectTransport(page).call('cancel_scan', {});
      expect([linux, posted.length]).toEqual([['cancel_scan'], 1]);
      delete page.webkit;

      // A page in Edge or a browser has window.chrome, but no webview on it.
      page.chrome = {};
      expect(selectTransport(page).dropsCarryPaths).toBe(false);
    } finally {
      delete page.chrome;
      delete page.webkit;
    }
  });
});
