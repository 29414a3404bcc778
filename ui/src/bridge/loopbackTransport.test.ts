// @vitest-environment node
// The loopback transport against the real dustwick-web (built by scripts/setup.sh), with its
// settings, caches and temporary folder in a scratch folder; a scripted server stands in only for
// a reply the real one never sends.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { EventSource } from 'eventsource';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS } from '../testing/fakeBackend';
import { createBackend } from './backend';
import { createLoopbackTransport, hostedInWindow, tokenFromFragment } from './loopbackTransport';
import type { Transport } from './transport';

const TOKEN = 's3cr3t-t0ken';
const BUILD = process.env.BUILD_DIR ?? fileURLToPath(new URL('../../../build', import.meta.url));
const SHELL = process.env.DW_WEB_SHELL ?? join(BUILD, 'src/shell/dustwick-web');

// The defaults, with usage events off: a test never sends any.
const SETTINGS = { ...DEFAULT_SETTINGS, telemetryEnabled: false };

interface RunningShell {
  origin: string;
  scratch: string;
  child: ChildProcess;
}

/** Starts dustwick-web on a free port, its folders in a fresh scratch folder. */
async function startShell(): Promise<RunningShell> {
  if (!existsSync(SHELL)) throw new Error(`no dustwick-web at ${SHELL}; build it first (scripts/setup.sh)`);
  const scratch = mkdtempSync(join(tmpdir(), 'dustwick-transport-'));
  const folder = (name: string) => {
    const path = join(scratch, name);
    mkdirSync(path, { recursive: true });
    return path;
  };
  const config = folder('config');
  mkdirSync(join(config, 'Dustwick'));
  writeFileSync(join(config, 'Dustwick', 'settings.json'), JSON.stringify(SETTINGS));
  const env = {
    PATH: process.env.PATH ?? '/usr/bin:/bin',
    HOME: folder('home'),
    XDG_CONFIG_HOME: config,
    XDG_CACHE_HOME: folder('cache'),
    XDG_DATA_HOME: folder('data'),
    TMPDIR: folder('tmp'),
    DUSTWICK_WEB_TOKEN: TOKEN,
  };
  const child = spawn(SHELL, ['--port', '0'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const origin = await new Promise<string>((resolve, reject) => {
    let text = '';
    const take = (chunk: Buffer) => {
      text += chunk.toString();
      const m = /Dustwick is running at (http:\/\/127\.0\.0\.1:\d+)\//.exec(text);
      if (m) resolve(m[1]);
    };
    child.stdout!.on('data', take);
    child.stderr!.on('data', take);
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error(`dustwick-web ended before it was ready (${code}):\n${text}`)));
  });
  return { origin, scratch, child };
}

async function stopShell(shell: RunningShell | undefined) {
  if (!shell) return;
  const { child } = shell;
  if (child.exitCode === null && child.signalCode === null) {
    await new Promise<void>((resolve) => {
      child.once('exit', () => resolve());
      child.kill('SIGTERM');
    });
  }
  rmSync(shell.scratch, { recursive: true, force: true });
}

/** Every event stream the tests opened, closed before the shell stops. */
const streams: EventSource[] = [];

/** A transport whose event streams are counted, with a promise for the first one being open. */
function countedTransport(origin: string) {
  const counted = { opened: 0, open: Promise.resolve() };
  const transport = createLoopbackTransport({
    origin,
    token: TOKEN,
    openEventStream: (url) => {
      counted.opened += 1;
      const stream = new EventSource(url);
      streams.push(stream);
      // The server keeps events only for streams already open.
      counted.open = new Promise((resolve) => stream.addEventListener('open', () => resolve()));
      return stream;
    },
  });
  return { transport, counted };
}

// A clean of nothing, or of a path outside every junk folder: both delete nothing. The first
// sends one "clean-progress" {done: 0, total: 0}; the second the first report of its one path,
// then the final one, both {done: 1, total: 1}.
const cleanNothing = (t: Transport) => t.call('clean_files', { paths: [], mode: 'trash', scope: 'junk' });
const cleanOutside = (t: Transport, shell: RunningShell) =>
  t.call('clean_files', { paths: [join(shell.scratch, 'not-junk')], mode: 'trash', scope: 'junk' });

describe('loopback transport against dustwick-web', () => {
  let shell: RunningShell | undefined;

  beforeAll(async () => {
    shell = await startShell();
  }, 30_000);
  afterAll(async () => {
    streams.forEach((stream) => stream.close());
    await stopShell(shell);
  }, 30_000);

  const transport = () => countedTransport(shell!.origin).transport;

  it('posts the arguments with the token and returns the ok value', async () => {
    const t = transport();
    await expect(t.call('get_settings', {})).resolves.toEqual(SETTINGS);
    const changed = { ...SETTINGS, intervalHours: 24, defaultCleanMode: 'permanent' };
    await expect(t.call('save_settings', { newSettings: changed })).resolves.toBeNull();
    await expect(t.call('get_settings', {})).resolves.toEqual(changed);
    await expect(t.call('cancel_scan', {})).resolves.toBeNull();
    // The page words a few things by the system the program runs on.
    await expect(createBackend(t).hostSystem()).resolves.toBe(process.platform === 'win32' ? 'windows' : 'linux');
  });

  it('rejects with the error text itself, and with clear texts for transport failures', async () => {
    const t = transport();
    const missing = join(shell!.scratch, 'missing');
    await expect(t.call('scan_duplicates', { root: missing })).rejects.toBe(`${missing} is not a folder`);
    await expect(t.call('Get_Settings', {})).rejects.toBe('Command Get_Settings not found');

    const wrongToken = createLoopbackTransport({ origin: shell!.origin, token: 'nope' });
    await expect(wrongToken.call('get_settings', {})).rejects.toMatch(/access token/);

    const closed = createServer();
    await new Promise<void>((r) => closed.listen(0, '127.0.0.1', r));
    const port = (closed.address() as AddressInfo).port;
    await new Promise((r) => closed.close(r));
    const unreachable = createLoopbackTransport({ origin: `http://127.0.0.1:${port}`, token: TOKEN });
    await expect(unreachable.call('get_settings', {})).rejects.toMatch(/^Could not reach the Dustwick back end/);

    // The real server never sends a reply that is not the protocol, so a scripted server does.
    const garbled = createServer((_req, res) => {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end('not json {');
    });
    await new Promise<void>((r) => garbled.listen(0, '127.0.0.1', r));
    const garbledPort = (garbled.address() as AddressInfo).port;
    const unreadable = createLoopbackTransport({ origin: `http://127.0.0.1:${garbledPort}`, token: TOKEN });
    await expect(unreadable.call('get_settings', {})).rejects.toMatch(/unreadable reply to "get_settings"/);
    garbled.closeAllConnections();
    await new Promise((r) => garbled.close(r));
  });

  it('opens one event stream and fans its events out to the subscribers', async () => {
    const { transport: t, counted } = countedTransport(shell!.origin);
    const progressA: unknown[] = [];
    const progressB: unknown[] = [];
    const other: unknown[] = [];
    const stopA = t.listen('clean-progress', (p) => progressA.push(p));
    t.listen('clean-progress', (p) => progressB.push(p));
    t.listen('scan-progress', (p) => other.push(p));
    await counted.open;

    await cleanNothing(t);
    await expect.poll(() => progressB.length).toBe(1);
    stopA();
    await cleanOutside(t, shell!);
    await expect.poll(() => progressB.length).toBe(3);

    expect(progressA).toEqual([{ done: 0, total: 0 }]);
    expect(progressB).toEqual([
      { done: 0, total: 0 },
      { done: 1, total: 1 },
      { done: 1, total: 1 },
    ]);
    expect(other).toEqual([]);
    expect(counted.opened).toBe(1);
  });

  it('delivers once to a handler subscribed again after all had left', async () => {
    const { transport: t, counted } = countedTransport(shell!.origin);
    const got: unknown[] = [];
    t.listen('clean-progress', () => {})();
    t.listen('clean-progress', (p) => got.push(p));
    await counted.open;

    await cleanNothing(t);
    await cleanOutside(t, shell!);
    // The stream keeps its order: once the last report is in, a second delivery of any would be too.
    await expect.poll(() => got.filter((p) => (p as { done: number }).done === 1).length).toBeGreaterThanOrEqual(2);
    expect(got).toEqual([
      { done: 0, total: 0 },
      { done: 1, total: 1 },
      { done: 1, total: 1 },
    ]);
  });
});

// dustwick-web offers updates only in a build that carries a release key, so a scripted server
// speaks the updater's part of the protocol: the reports travel on the event stream while the
// install call is open.
describe('the updater through the loopback protocol', () => {
  const calls: [string, string][] = [];
  const streams: ServerResponse[] = [];
  let streamOpen: () => void = () => {};
  const server = createServer((req, res) => {
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    if (req.method === 'GET' && url.pathname === '/events') {
      res.writeHead(200, { 'Content-Type': 'text/event-stream', 'Cache-Control': 'no-cache' });
      res.write(':\n\n');
      streams.push(res);
      streamOpen();
      return;
    }
    let body = '';
    req.on('data', (c) => (body += c));
    req.on('end', () => {
      const command = decodeURIComponent(url.pathname.replace(/^\/ipc\//, ''));
      calls.push([command, body]);
      const send = (name: string, payload: unknown) => {
        for (const s of streams) s.write(`event: ${name}\ndata: ${JSON.stringify(payload)}\n\n`);
      };
      const reply = (value: unknown) =>
        res.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify({ ok: value }));
      if (command === 'shell:download_and_install') {
        send('update-download', { event: 'Started', contentLength: 2048 });
        send('update-download', { event: 'Progress', chunkLength: 1024 });
        send('update-download', { event: 'Progress', chunkLength: 1024 });
        send('update-download', { event: 'Finished' });
        setTimeout(() => reply(null), 50);
      } else if (command === 'shell:check_update') {
        reply({ version: '0.2.0', currentVersion: '0.1.8', date: null, body: 'Faster scans.' });
      } else if (command === 'shell:pick_folder') {
        reply('C:\\Users\\ann\\Videos');
      } else {
        reply(null);
      }
    });
  });
  let origin = '';
  beforeAll(async () => {
    await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
    origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  });
  afterAll(async () => {
    for (const s of streams) s.end();
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
  });

  it('checks, installs with download reports from the event stream, then restarts', async () => {
    const events: EventSource[] = [];
    const transport = createLoopbackTransport({
      origin,
      token: TOKEN,
      openEventStream: (url) => {
        const stream = new EventSource(url);
        events.push(stream);
        return stream;
      },
    });
    const backend = createBackend(transport);
    const connected = new Promise<void>((resolve) => (streamOpen = resolve));
    transport.listen('scheduled-scan', () => {}); // the frame's own subscription opens the stream
    await connected;

    await expect(backend.checkForUpdate()).resolves.toEqual({ version: '0.2.0', notes: 'Faster scans.' });
    const percents: number[] = [];
    await backend.installUpdate((p) => percents.push(p));
    expect(percents).toEqual([0, 50, 99, 100]);
    expect(calls).toEqual([
      ['shell:check_update', '{}'],
      ['shell:check_update', '{}'],
      ['shell:download_and_install', '{"version":"0.2.0"}'],
      ['shell:restart', '{}'],
    ]);
    for (const e of events) e.close();
  });

  it('asks the server for a folder only when the program\'s window shows the page', async () => {
    calls.length = 0;
    const inWindow = createBackend(createLoopbackTransport({ origin, token: TOKEN, folderDialog: true }));
    await expect(inWindow.pickFolder()).resolves.toBe('C:\\Users\\ann\\Videos');
    const inBrowser = createBackend(createLoopbackTransport({ origin, token: TOKEN }));
    await expect(inBrowser.pickFolder()).rejects.toMatch(/no folder dialog/);
    expect(calls).toEqual([['shell:pick_folder', '{}']]);
    // Only the program's window has the tray and the login item the settings speak of.
    expect([inWindow.desktopProgram, inBrowser.desktopProgram]).toEqual([true, false]);
  });
});

describe('tokenFromFragment', () => {
  it('reads the token from the address fragment', () => {
    expect(tokenFromFragment('#token=abc123')).toBe('abc123');
    expect(tokenFromFragment('#x=1&token=a%2Bb')).toBe('a+b');
    expect(tokenFromFragment('')).toBe('');
  });
});

describe('hostedInWindow', () => {
  it('is true only when the address names the program\'s window as the host', () => {
    expect(hostedInWindow('#token=abc&host=window')).toBe(true);
    expect(hostedInWindow('#token=abc')).toBe(false);
    expect(hostedInWindow('#token=abc&host=browser')).toBe(false);
    expect(hostedInWindow('')).toBe(false);
  });
});
