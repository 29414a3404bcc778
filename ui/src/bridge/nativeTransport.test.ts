// The desktop window is absent here, so its message handler is played by the
// test: it records what the page posts and answers through window.__dustwick.
import { describe, expect, it } from 'vitest';
import { createBackend } from './backend';
import { createNativeTransport, type NativeWindow } from './nativeTransport';
import { selectTransport } from './selectTransport';

interface Posted {
  id: string;
  cmd: string;
  args: Record<string, unknown>;
}

function nativeWindow() {
  const posted: Posted[] = [];
  const win: NativeWindow = {
    webkit: { messageHandlers: { dustwick: { postMessage: (m) => posted.push(m as Posted) } } },
  };
  return { win, posted, host: () => win.__dustwick! };
}

describe('native window transport', () => {
  it('posts {id, cmd, args} and settles each call by its reply', async () => {
    const { win, posted, host } = nativeWindow();
    const t = createNativeTransport(win);
    const first = t.call('get_settings', {});
    const second = t.call('clean_files', { paths: [], mode: 'Trash', scope: 'junk' });
    expect(posted.map((p) => p.cmd)).toEqual(['get_settings', 'clean_files']);
    expect(posted[0].id).not.toBe(posted[1].id);

    host().reply(posted[1].id, { error: 'invalid clean mode' });
    host().reply(posted[0].id, { ok: null });
    host().reply(posted[0].id, { ok: 'late duplicate reply is ignored' });
    await expect(first).resolves.toBeNull();
    await expect(second).rejects.toBe('invalid clean mode');
  });

  it('never settles a call with a reply meant for an earlier load of the page', async () => {
    const { win, posted, host } = nativeWindow();
    const before = createNativeTransport(win);
    void before.call('scan_junk', {});
    const earlier = posted[0].id;

    // A reload: the page's script runs again on the same window.
    const after = createNativeTransport(win);
    const call = after.call('get_settings', {});
    const current = posted[1].id;
    expect(current).not.toBe(earlier);

    let settled = false;
    void call.then(() => (settled = true));
    host().reply(earlier, { ok: { categories: [] } });
    host().reply(1, { ok: 'a bare number from an old page' });
    await Promise.resolve();
    expect(settled).toBe(false);
    host().reply(current, { ok: null });
    await expect(call).resolves.toBeNull();
  });

  it('fans events out and passes dropped paths to the client', () => {
    const { win, host } = nativeWindow();
    const b = createBackend(createNativeTransport(win));
    const tray: unknown[] = [];
    const drops: string[] = [];
    const stopTray = b.onAppEvent('tray-scan-requested', (p) => tray.push(p));
    b.onFolderDrop((p) => drops.push(p));
    host().event('tray-scan-requested', null);
    stopTray();
    host().event('tray-scan-requested', null);
    host().drop(['/home/u/Videos', '/home/u/Music']);
    expect(tray).toEqual([null]);
    expect(drops).toEqual(['/home/u/Videos']);
  });

  it('reaches the shell services as shell: commands', async () => {
    const { win, posted, host } = nativeWindow();
    const b = createBackend(createNativeTransport(win));

    const pick = b.pickFolder();
    expect(posted.at(-1)!.cmd).toBe('shell:pick_folder');
    host().reply(posted.at(-1)!.id, { ok: null });
    await expect(pick).resolves.toBeNull();

    const check = b.checkForUpdate();
    expect(posted.at(-1)!.cmd).toBe('shell:check_update');
    host().reply(posted.at(-1)!.id, { ok: { version: '0.2.0', currentVersion: '0.1.8', date: null, body: 'Faster.' } });
    await expect(check).resolves.toEqual({ version: '0.2.0', notes: 'Faster.' });

    const percents: number[] = [];
    const install = b.installUpdate((p) => percents.push(p));
    host().reply(posted.at(-1)!.id, { ok: { version: '0.2.0', body: '' } });
    await expect.poll(() => posted.at(-1)!.cmd).toBe('shell:download_and_install');
    expect(posted.at(-1)!.args).toEqual({ version: '0.2.0' });
    host().event('update-download', { event: 'Started', contentLength: null });
    host().event('update-download', { event: 'Progress', chunkLength: 512 });
    host().event('update-download', { event: 'Finished' });
    host().reply(posted.at(-1)!.id, { ok: null });
    await expect.poll(() => posted.at(-1)!.cmd).toBe('shell:restart');
    host().reply(posted.at(-1)!.id, { ok: null });
    await install;
    expect(percents).toEqual([0, 50, 100]);
  });

  it('is chosen only when the window offers the dustwick message handler', () => {
    const { win, posted } = nativeWindow();
    selectTransport(win as Window & NativeWindow).call('cancel_scan', {});
    expect(posted.map((p) => p.cmd)).toEqual(['cancel_scan']);
    // The loopback server has no dialog: the listing behind the page's own chooser, the updater and the restart.
    const loopback = selectTransport(window).shell;
    expect(Object.keys(loopback).sort()).toEqual(['checkUpdate', 'downloadAndInstall', 'listFolders', 'restart']);
    expect(selectTransport(window).dropsCarryPaths).toBe(false);
    expect([selectTransport(win as Window & NativeWindow).desktopProgram, selectTransport(window).desktopProgram]).toEqual([true, false]);
  });
});
