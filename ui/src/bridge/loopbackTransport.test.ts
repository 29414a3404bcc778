// @vitest-environment node
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { EventSource } from 'eventsource';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { createBackend } from './backend';
import { createLoopbackTransport, tokenFromFragment } from './loopbackTransport';
import type { Transport } from './transport';

const TOKEN = 's3cr3t-t0ken';

/** A small server speaking the loopback protocol, with scripted replies. */
class ProtocolServer {
  server: Server;
  origin = '';
  calls: { command: string; body: string }[] = [];
  streams: ServerResponse[] = [];
  private streamWaiters: (() => void)[] = [];

  constructor() {
    this.server = createServer((req, res) => this.handle(req, res));
  }

  async start() {
    await new Promise<void>((resolve) => this.server.listen(0, '127.0.0.1', resolve));
    this.origin = `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }

  async stop() {
    for (const s of this.streams) s.end();
    this.server.closeAllConnections();
    await new Promise((resolve) => this.server.close(resolve));
  }

  nextStream(): Promise<void> {
    return new Promise((resolve) => this.streamWaiters.push(resolve));
  }

  send(name: string, payload: unknown) {
    for (const s of this.streams) s.write(`event: ${name}\ndata: ${JSON.stringify(payload)}\n\n`);
  }

  private handle(req: IncomingMessage, res: ServerResponse) {
    const url = new URL(req.url ?? '/', this.origin);
    if (req.method === 'GET' && url.pathname === '/events') {
      if (url.searchParams.get('token') !== TOKEN) {
        res.writeHead(403).end();
        return;
      }
      res.writeHead(200, { 'Content-Type': 'text/event-stream', 'Cache-Control': 'no-cache' });
      res.write(': open\n\n');
      this.streams.push(res);
      this.streamWaiters.splice(0).forEach((w) => w());
      return;
    }
    const match = /^\/ipc\/(.+)$/.exec(url.pathname);
    if (req.method !== 'POST' || !match) {
      res.writeHead(404).end();
      return;
    }
    if (req.headers['x-dustwick-token'] !== TOKEN) {
      res.writeHead(403).end('forbidden');
      return;
    }
    let body = '';
    req.on('data', (chunk) => (body += chunk));
    req.on('end', () => {
      const command = decodeURIComponent(match[1]);
      this.calls.push({ command, body });
      if (command === 'shell:download_and_install') {
        // The reports travel on the event stream while the call is open.
        this.send('update-download', { event: 'Started', contentLength: 2048 });
        this.send('update-download', { event: 'Progress', chunkLength: 1024 });
        this.send('update-download', { event: 'Progress', chunkLength: 1024 });
        this.send('update-download', { event: 'Finished' });
        setTimeout(() => res.writeHead(200, { 'Content-Type': 'application/json' }).end('{"ok":null}'), 50);
        return;
      }
      const reply =
        command === 'scan_duplicates'
          ? { error: 'path outside allowed scope: /x' }
          : command === 'cancel_scan'
            ? { ok: null }
            : command === 'broken'
              ? 'not json {'
              : command === 'shell:check_update'
                ? { ok: { version: '0.2.0', currentVersion: '0.1.8', date: null, body: 'Faster scans.' } }
                : command === 'shell:restart'
                  ? { ok: null }
                  : { ok: { echo: JSON.parse(body) } };
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(typeof reply === 'string' ? reply : JSON.stringify(reply));
    });
  }
}

describe('loopback transport against a real HTTP server', () => {
  const server = new ProtocolServer();
  let transport: Transport;

  beforeAll(async () => {
    await server.start();
    transport = createLoopbackTransport({
      origin: server.origin,
      token: TOKEN,
      openEventStream: (url) => new EventSource(url),
    });
  });
  afterAll(() => server.stop());

  it('posts the arguments with the token and returns the ok value', async () => {
    await expect(transport.call('save_settings', { newSettings: { a: 1 } })).resolves.toEqual({
      echo: { newSettings: { a: 1 } },
    });
    expect(server.calls.at(-1)).toEqual({ command: 'save_settings', body: '{"newSettings":{"a":1}}' });
    await expect(transport.call('cancel_scan', {})).resolves.toBeNull();
  });

  it('rejects with the error text itself, and with clear texts for transport failures', async () => {
    await expect(transport.call('scan_duplicates', { root: '/x' })).rejects.toBe('path outside allowed scope: /x');
    await expect(transport.call('broken', {})).rejects.toMatch(/unreadable reply/);

    const wrongToken = createLoopbackTransport({ origin: server.origin, token: 'nope' });
    await expect(wrongToken.call('get_settings', {})).rejects.toMatch(/access token/);

    const closed = createServer();
    await new Promise<void>((r) => closed.listen(0, '127.0.0.1', r));
    const port = (closed.address() as AddressInfo).port;
    await new Promise((r) => closed.close(r));
    const unreachable = createLoopbackTransport({ origin: `http://127.0.0.1:${port}`, token: TOKEN });
    await expect(unreachable.call('get_settings', {})).rejects.toMatch(/^Could not reach the Dustwick back end/);
  });

  it('opens one event stream and fans its events out to the subscribers', async () => {
    const connected = server.nextStream();
    const progressA: unknown[] = [];
    const progressB: unknown[] = [];
    const tray: unknown[] = [];
    const stopA = transport.listen('scan-progress', (p) => progressA.push(p));
    transport.listen('scan-progress', (p) => progressB.push(p));
    transport.listen('tray-scan-requested', (p) => tray.push(p));
    await connected;
    expect(server.streams).toHaveLength(1);

    server.send('scan-progress', { percent: 25, currentPath: '/tmp/a' });
    server.send('tray-scan-requested', null);
    server.send('clean-progress', { done: 1, total: 1 });
    await expect.poll(() => tray.length).toBe(1);
    stopA();
    server.send('scan-progress', { percent: 99, currentPath: '/tmp/b' });
    await expect.poll(() => progressB.length).toBe(2);

    expect(progressA).toEqual([{ percent: 25, currentPath: '/tmp/a' }]);
    expect(progressB).toEqual([
      { percent: 25, currentPath: '/tmp/a' },
      { percent: 99, currentPath: '/tmp/b' },
    ]);
    expect(tray).toEqual([null]);
    expect(server.streams).toHaveLength(1);
  });

  it('delivers once to a handler subscribed again after all had left', async () => {
    const got: unknown[] = [];
    const sentinel: unknown[] = [];
    transport.listen('dup-progress', () => {})();
    transport.listen('dup-progress', (p) => got.push(p));
    transport.listen('scheduled-scan', (p) => sentinel.push(p));
    server.send('dup-progress', { phase: 'walking', scannedFiles: 256, hashedFiles: 0, totalToHash: 0 });
    server.send('scheduled-scan', 2147483648);
    await expect.poll(() => sentinel.length).toBe(1);
    expect(got).toHaveLength(1);
  });
});

describe('the updater through the loopback server', () => {
  const server = new ProtocolServer();
  beforeAll(() => server.start());
  afterAll(() => server.stop());

  it('checks, installs with download reports from the event stream, then restarts', async () => {
    const transport = createLoopbackTransport({
      origin: server.origin,
      token: TOKEN,
      openEventStream: (url) => new EventSource(url),
    });
    const backend = createBackend(transport);
    const connected = server.nextStream();
    transport.listen('scheduled-scan', () => {}); // the frame's own subscription opens the stream
    await connected;

    await expect(backend.checkForUpdate()).resolves.toEqual({ version: '0.2.0', notes: 'Faster scans.' });
    const percents: number[] = [];
    await backend.installUpdate((p) => percents.push(p));
    expect(percents).toEqual([0, 50, 99, 100]);
    expect(server.calls.map((c) => [c.command, c.body])).toEqual([
      ['shell:check_update', '{}'],
      ['shell:check_update', '{}'],
      ['shell:download_and_install', '{"version":"0.2.0"}'],
      ['shell:restart', '{}'],
    ]);
  });
});

describe('tokenFromFragment', () => {
  it('reads the token from the address fragment', () => {
    expect(tokenFromFragment('#token=abc123')).toBe('abc123');
    expect(tokenFromFragment('#x=1&token=a%2Bb')).toBe('a+b');
    expect(tokenFromFragment('')).toBe('');
  });
});
