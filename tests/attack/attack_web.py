"""Attacks on the real dustwick-web: requests a page of another site, another program on the
machine or a careless client could send. Nothing may be accepted, nothing may crash, and the
memory of the process stays flat.

    attack_web.py DUSTWICK_WEB SCRATCH

Starts dustwick-web with HOME, the XDG folders and TMPDIR in SCRATCH (outside /tmp, so that the
clean's junk roots are scratch folders), warms it up, reads its resident memory, runs every
attack, reads the memory again and checks that the server still answers the page. Prints one
line per attack, the memory figures, and ends with "N passed, N failed".
"""

import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time
import traceback
import urllib.parse

TOKEN = '0123456789abcdef0123456789abcdef'
WRONG_TOKEN = 'fedcba9876543210fedcba9876543210'
MAX_BODY = 16 * 1024 * 1024
MAX_EVENT_STREAMS = 16
# A connection's whole request head must arrive within this many seconds.
HEAD_DEADLINE_S = 10
# What the attacks on the request head may leave behind in resident memory.
HEAD_ATTACK_RSS_LIMIT_KB = 8 * 1024
# Allowed growth of the resident memory over the whole suite, after warming up.
RSS_GROWTH_LIMIT_KB = 16 * 1024


class Server:
    def __init__(self, binary, scratch):
        self.scratch = scratch
        env = dict(os.environ)
        for name, folder in (('HOME', 'home'), ('XDG_CONFIG_HOME', 'config'), ('XDG_DATA_HOME', 'data'),
                             ('XDG_CACHE_HOME', 'cache'), ('TMPDIR', 'tmp')):
            env[name] = os.path.join(scratch, folder)
            os.makedirs(env[name], exist_ok=True)
        env['DUSTWICK_WEB_TOKEN'] = TOKEN
        env.pop('DBUS_SESSION_BUS_ADDRESS', None)
        self.process = subprocess.Popen([binary, '--port', '0'], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True)
        line = self.process.stdout.readline()
        match = re.search(r'http://127\.0\.0\.1:(\d+)/', line)
        if not match:
            raise RuntimeError('dustwick-web did not start: ' + line)
        self.port = int(match.group(1))
        self.host = '127.0.0.1:%d' % self.port
        self.settings_file = os.path.join(scratch, 'config', 'Dustwick', 'settings.json')

    def rss_kb(self):
        with open('/proc/%d/status' % self.process.pid) as status:
            for line in status:
                if line.startswith('VmRSS:'):
                    return int(line.split()[1])
        raise RuntimeError('no VmRSS')

    def alive(self):
        return self.process.poll() is None

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            return self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return None

    def connect(self, timeout=10):
        sock = socket.create_connection(('127.0.0.1', self.port), timeout=timeout)
        return sock

    def exchange(self, request, timeout=10):
        """Sends raw bytes and reads until the server closes; returns (status, headers, body)."""
        sock = self.connect(timeout)
        try:
            sock.sendall(request)
            data = read_until_closed(sock)
        finally:
            sock.close()
        return parse_response(data)

    def request(self, method, path, body=b'', headers=None, host=None, token=True, close=True):
        lines = ['%s %s HTTP/1.1' % (method, path)]
        if host is not False:
            lines.append('Host: ' + (self.host if host is None else host))
        if token is True:
            lines.append('X-Dustwick-Token: ' + TOKEN)
        elif token:
            lines.append('X-Dustwick-Token: ' + token)
        for name, value in (headers or {}).items():
            lines.append('%s: %s' % (name, value))
        if method == 'POST' and body is not None:
            lines.append('Content-Length: %d' % len(body))
        if close:
            lines.append('Connection: close')
        return self.exchange(('\r\n'.join(lines) + '\r\n\r\n').encode() + (body or b''))

    def call(self, command, args=None, **kwargs):
        body = b'' if args is None else (args if isinstance(args, bytes) else json.dumps(args).encode())
        return self.request('POST', '/ipc/' + command, body, **kwargs)

    def list_folders(self, args, **kwargs):
        body = args if isinstance(args, bytes) else json.dumps(args).encode()
        return self.request('POST', '/shell/list-folders', body, **kwargs)


def read_until_closed(sock):
    """Everything the server sends until it closes the connection (or resets it, or goes quiet)."""
    data = b''
    try:
        while True:
            part = sock.recv(65536)
            if not part:
                break
            data += part
    except (ConnectionResetError, socket.timeout):
        pass
    return data


def parse_response(data):
    head, _, body = data.partition(b'\r\n\r\n')
    lines = head.split(b'\r\n')
    match = re.match(rb'HTTP/1\.[01] (\d{3})', lines[0]) if lines and lines[0] else None
    status = int(match.group(1)) if match else None
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(b':')
        headers[name.strip().lower().decode()] = value.strip().decode(errors='replace')
    if headers.get('transfer-encoding') == 'chunked':
        body = dechunk(body)
    return status, headers, body


def dechunk(body):
    out = b''
    while body:
        size_line, _, rest = body.partition(b'\r\n')
        size = int(size_line.split(b';')[0] or b'0', 16)
        if size == 0:
            break
        out += rest[:size]
        body = rest[size + 2:]
    return out


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def expect_status(response, wanted, what):
    status, _, body = response
    wanted = wanted if isinstance(wanted, tuple) else (wanted,)
    expect(status in wanted, '%s: status %s, wanted %s (body %r)' % (what, status, wanted, body[:200]))
    return body


def settings_unchanged(server):
    status, _, body = server.call('get_settings')
    expect(status == 200, 'get_settings answers')
    expect(json.loads(body)['ok']['intervalHours'] == 168, 'the settings were not changed: %r' % body)
    expect(not os.path.exists(server.settings_file), 'no settings file was written')


ALL_SETTINGS = {
    'scheduleEnabled': False, 'intervalHours': 168, 'thresholdBytes': 2147483648, 'launchAtLogin': False,
    'minimiseToTray': True, 'defaultCleanMode': 'trash', 'telemetryEnabled': True, 'autoCheckUpdates': True,
}


def settings_with(field, raw_value):
    """The save_settings body with one value written as raw JSON text."""
    parts = []
    for key, value in ALL_SETTINGS.items():
        parts.append('"%s":%s' % (key, raw_value if key == field else json.dumps(value)))
    return ('{"newSettings":{%s}}' % ','.join(parts)).encode()


# --- the attacks -------------------------------------------------------------------------------

def no_token(s):
    expect_status(s.call('get_settings', token=False), 403, 'no token header')
    expect_status(s.call('save_settings', {'newSettings': dict(ALL_SETTINGS, intervalHours=1)}, token=False),
                  403, 'a save without token')
    expect_status(s.request('GET', '/events', token=False), 403, 'events without token')
    expect_status(s.list_folders({'path': s.scratch}, token=False), 403, 'a folder listing without token')
    # A refused call's body is never read, nor taken for a request of its own.
    inner = ('POST /ipc/get_settings HTTP/1.1\r\nHost: %s\r\nX-Dustwick-Token: %s\r\nContent-Length: 0\r\n\r\n'
             % (s.host, TOKEN)).encode()
    outer = ('POST /ipc/get_settings HTTP/1.1\r\nHost: %s\r\nContent-Length: %d\r\n\r\n'
             % (s.host, len(inner))).encode()
    status, _, body = s.exchange(outer + inner)
    expect(status == 403 and b'HTTP/1.1 200' not in body and b'scheduleEnabled' not in body,
           'a body smuggled behind a refused call: %s %r' % (status, body[:300]))
    settings_unchanged(s)


def wrong_token(s):
    for token in (WRONG_TOKEN, TOKEN[:-1] + 'e', TOKEN.upper(), ' ' + TOKEN[1:]):
        expect(len(token) == len(TOKEN), 'the wrong token has the right length')
        expect_status(s.call('get_settings', token=token), 403, 'token %r' % token)
        expect_status(s.request('GET', '/events?token=' + urllib.parse.quote(token), token=False), 403,
                      'events token %r' % token)


def token_in_query_of_call(s):
    expect_status(s.call('get_settings?token=' + TOKEN, token=False), 403, 'token in the query of a call')
    expect_status(s.call('get_settings?X-Dustwick-Token=' + TOKEN, token=False), 403, 'header name in the query')
    # An event stream takes its token from the query only: the header alone opens nothing.
    expect_status(s.request('GET', '/events'), 403, 'events with the token as a header only')


def foreign_or_missing_host(s):
    for host in ('evil.example:%d' % s.port, '127.0.0.1:1', '127.0.0.1', 'localhost', '', '[::1]:%d' % s.port,
                 '0.0.0.0:%d' % s.port, '127.0.0.2:%d' % s.port):
        expect_status(s.call('get_settings', host=host), (400, 403), 'call with Host %r' % host)
        expect_status(s.request('GET', '/', host=host), (400, 403), 'page with Host %r' % host)
    expect_status(s.exchange(b'GET / HTTP/1.0\r\n\r\n'), (400, 403), 'HTTP/1.0 without Host')
    expect_status(s.call('get_settings', host=False), (400, 403), 'HTTP/1.1 call without Host')
    # Two Host headers, the first one good.
    request = ('POST /ipc/get_settings HTTP/1.1\r\nHost: %s\r\nHost: evil.example\r\nX-Dustwick-Token: %s\r\n'
               'Content-Length: 0\r\nConnection: close\r\n\r\n' % (s.host, TOKEN)).encode()
    status, _, _ = s.exchange(request)
    expect(status in (400, 403), 'two Host headers: %s' % status)


def dns_rebinding_host(s):
    # A name the attacker's DNS points at 127.0.0.1: the browser sends that name as the Host.
    for name in ('attacker.example', '127.0.0.1.nip.io', 'localhost.attacker.example', 'localhost.',
                 'LOCALHOST', '2130706433', '0x7f000001', '127.1'):
        host = '%s:%d' % (name, s.port)
        expect_status(s.call('get_settings', host=host), 403, 'call with rebinding Host %r' % host)
        expect_status(s.request('GET', '/events?token=' + TOKEN, host=host, token=False), 403,
                      'events with rebinding Host %r' % host)
        expect_status(s.request('GET', '/', host=host), 403, 'page with rebinding Host %r' % host)


def origin_of_another_site(s):
    for origin in ('http://evil.example', 'null', 'http://127.0.0.1:%d' % (s.port + 1),
                   'https://127.0.0.1:%d' % s.port, 'http://localhost.evil:%d' % s.port, 'file://'):
        expect_status(s.call('get_settings', headers={'Origin': origin}), 403, 'call from Origin %r' % origin)
        expect_status(s.call('save_settings', {'newSettings': dict(ALL_SETTINGS, intervalHours=2)},
                             headers={'Origin': origin}), 403, 'save from Origin %r' % origin)
        expect_status(s.request('GET', '/events?token=' + TOKEN, token=False, headers={'Origin': origin}), 403,
                      'events from Origin %r' % origin)
        expect_status(s.list_folders({'path': s.scratch}, headers={'Origin': origin}), 403,
                      'a folder listing from Origin %r' % origin)
    settings_unchanged(s)
    for own in ('http://127.0.0.1:%d' % s.port, 'http://localhost:%d' % s.port):
        expect_status(s.call('get_settings', headers={'Origin': own}), 200, 'the page\'s own Origin %r' % own)


def bodies_over_the_cap(s):
    # Declared too long: refused before the body is read.
    request = ('POST /ipc/save_settings HTTP/1.1\r\nHost: %s\r\nX-Dustwick-Token: %s\r\nContent-Length: %d\r\n'
               'Connection: close\r\n\r\n' % (s.host, TOKEN, MAX_BODY + 1)).encode()
    expect_status(s.exchange(request), 413, 'a declared body over the cap')
    # Sent in chunks without a length: cut off once past the cap.
    sock = s.connect(30)
    try:
        sock.sendall(('POST /ipc/save_settings HTTP/1.1\r\nHost: %s\r\nX-Dustwick-Token: %s\r\n'
                      'Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n' % (s.host, TOKEN)).encode())
        chunk = b' ' * (1024 * 1024)
        sent = 0
        try:
            while sent <= MAX_BODY + len(chunk):
                sock.sendall(b'%x\r\n' % len(chunk) + chunk + b'\r\n')
                sent += len(chunk)
            sock.sendall(b'0\r\n\r\n')
        except (BrokenPipeError, ConnectionResetError):
            pass
        data = read_until_closed(sock)
    finally:
        sock.close()
    status, _, _ = parse_response(data)
    expect(status in (None, 413, 400), 'a chunked body over the cap: status %s' % status)
    settings_unchanged(s)


def slow_client_trickling_bytes(s):
    request = ('POST /ipc/get_settings HTTP/1.1\r\nHost: %s\r\nContent-Length: 0\r\n\r\n' % s.host).encode()
    result = {}

    def trickle():
        sock = s.connect(60)
        try:
            for byte in request:
                sock.send(bytes([byte]))
                time.sleep(0.05)
            result['answer'] = parse_response(sock.recv(65536))
        except OSError as error:
            result['error'] = error
        finally:
            sock.close()

    trickler = threading.Thread(target=trickle)
    trickler.start()
    time.sleep(0.3)
    # Others are served while it trickles.
    start = time.monotonic()
    expect_status(s.call('get_settings'), 200, 'a call while a client trickles')
    expect(time.monotonic() - start < 2, 'the call was answered at once')
    trickler.join(60)
    expect('answer' in result, 'the trickling client got an answer: %r' % result)
    expect(result['answer'][0] == 403, 'its request, without token, was refused: %r' % (result['answer'],))

    # A client that stops halfway is dropped instead of holding a connection for ever.
    sock = s.connect(60)
    try:
        sock.sendall(b'POST /ipc/get_settings HTTP/1.1\r\nHost: ' + s.host.encode() + b'\r\nX-Dust')
        start = time.monotonic()
        try:
            data = sock.recv(65536)
        except (ConnectionResetError, socket.timeout):
            data = b''
        waited = time.monotonic() - start
    finally:
        sock.close()
    expect(not data.startswith(b'HTTP/1.1 200'), 'a half request is not answered as a call')
    expect(waited < 30, 'a stalled client is dropped (after %.1f s)' % waited)


def concurrent_event_streams(s):
    def open_stream(token):
        sock = s.connect(30)
        sock.sendall(('GET /events?token=%s HTTP/1.1\r\nHost: %s\r\n\r\n' % (token, s.host)).encode())
        return sock

    def first_line(sock):
        data = b''
        while b'\r\n' not in data:
            part = sock.recv(4096)
            if not part:
                break
            data += part
        match = re.match(rb'HTTP/1\.1 (\d{3})', data)
        return int(match.group(1)) if match else None

    socks = [open_stream(TOKEN) for _ in range(200)]
    try:
        statuses = []
        for sock in socks:
            statuses.append(first_line(sock))
            # A refused client goes away, as a browser's would; the open ones stay.
            if statuses[-1] != 200:
                sock.close()
        opened = statuses.count(200)
        expect(statuses.count(200) + statuses.count(503) == 200, 'every stream was answered: %r' % statuses)
        expect(1 <= opened <= MAX_EVENT_STREAMS, '%d streams opened, at most %d allowed' % (opened, MAX_EVENT_STREAMS))
        # The page's calls still get through.
        start = time.monotonic()
        expect_status(s.call('get_settings'), 200, 'a call while 200 streams are open')
        expect(time.monotonic() - start < 2, 'the call was answered at once')
        wrong = [open_stream(WRONG_TOKEN) for _ in range(200)]
        try:
            refused = 0
            for sock in wrong:
                refused += first_line(sock) == 403
                sock.close()
            expect(refused == 200, '200 streams with a wrong token all refused (%d were)' % refused)
        finally:
            for sock in wrong:
                sock.close()
    finally:
        for sock in socks:
            sock.close()
    # Closed streams give their places back.
    deadline = time.monotonic() + 60
    while True:
        sock = open_stream(TOKEN)
        status = first_line(sock)
        sock.close()
        if status == 200 or time.monotonic() > deadline:
            break
        time.sleep(0.5)
    expect(status == 200, 'a stream opens again once the others closed')


def malformed_json(s):
    for body in (b'{', b'{"newSettings":}', b'[1,2', b'{} trailing', b'\xff\xfe{}', b"{'a':1}", b'{"a":1,}',
                 b'nul', b'"unterminated', b'{"a":"\\x"}', b'\x00'):
        response = s.call('save_settings', body)
        expect_status(response, 400, 'body %r' % body)
        expect(json.loads(response[2]) == {'error': 'the arguments are not valid JSON'}, 'its error text')
    settings_unchanged(s)


def huge_numbers(s):
    # ("-0" is the integer 0, which the settings take.)
    for raw in ('1e400', '-1e400', '99999999999999999999999999999', '18446744073709551616', '-1', '1.5',
                '1' * 100000, '1e-400', '-0.0'):
        status, _, body = s.call('save_settings', settings_with('intervalHours', raw))
        expect(status in (200, 400), 'intervalHours %s…: status %s' % (raw[:20], status))
        if status == 200:
            expect('error' in json.loads(body), 'intervalHours %s… refused: %r' % (raw[:20], body[:200]))
    settings_unchanged(s)
    status, _, body = s.call('scan_large_files', ('{"root":"%s","minBytes":1e999}' % s.scratch).encode())
    expect(status == 400 or 'error' in json.loads(body), 'minBytes 1e999 refused')


def deep_nesting(s):
    for depth in (65, 1000, 100000):
        body = b'{"newSettings":' + b'[' * depth + b']' * depth + b'}'
        response = s.call('save_settings', body)
        expect_status(response, 400, 'nesting %d' % depth)
        expect(json.loads(response[2]) == {'error': 'the arguments are nested too deeply'}, 'its error text')
    status, _, body = s.list_folders(b'{"path":' + b'[' * 100000 + b']' * 100000 + b'}')
    expect(status == 200 and json.loads(body) == {'error': 'the arguments are nested too deeply'},
           'a deeply nested folder listing: %s %r' % (status, body[:200]))
    # A body of brackets just under the cap is refused as quickly.
    start = time.monotonic()
    expect_status(s.call('save_settings', b'[' * (MAX_BODY - 1)), 400, 'a body of brackets')
    expect(time.monotonic() - start < 10, 'refused without parsing')
    # Brackets inside a text are no nesting.
    status, _, body = s.call('scan_large_files', {'root': '[' * 1000})
    expect(status == 200 and 'error' in json.loads(body), 'brackets in a text reach the command: %r' % body[:200])
    settings_unchanged(s)


def invalid_utf8_in_paths(s):
    outside = os.path.join(s.scratch, 'home', 'keep.txt')
    with open(outside, 'w') as f:
        f.write('keep')
    for raw in (b'"/x/\xff\xfe"', b'"/x/\xc0\xaf"', b'"/x/\xed\xa0\x80"', b'"\\udc80"', b'"\\ud800x"'):
        body = b'{"paths":[' + raw + b'],"mode":"permanent","scope":"junk"}'
        expect_status(s.call('clean_files', body), 400, 'path %r' % raw)
    # A path that climbs out of a junk folder is resolved and refused.
    climbing = os.path.join(s.scratch, 'cache', '..', 'home', 'keep.txt')
    status, _, body = s.call('clean_files', {'paths': [outside, climbing], 'mode': 'permanent', 'scope': 'junk'})
    expect(status == 200, 'clean answered')
    expect(json.loads(body)['ok'] == {'freedBytes': 0, 'deletedCount': 0, 'failedCount': 2, 'missingCount': 0,
                                      'outsideCount': 2, 'refusedCount': 0, 'firstError': '', 'stopped': False}, 'refused: %r' % body)
    expect(open(outside).read() == 'keep', 'the file outside is untouched')
    # A command name that is not UTF-8.
    status, _, body = s.call('%FF%FEscan', {})
    expect(status == 200 and 'not found' in json.loads(body)['error'], 'an unknown command: %r' % body)


def static_path_climbing(s):
    for path in ('/../../../../etc/passwd', '/%2e%2e/%2e%2e/etc/passwd', '/..%2f..%2f..%2fetc%2fpasswd',
                 '/assets/..%252f..%252fetc%252fpasswd', '/%c0%ae%c0%ae/etc/passwd', '//etc/passwd',
                 '/index.html/../../etc/passwd', '/assets/../../../etc/passwd', '/.%2e/.%2e/etc/passwd',
                 '/..\\..\\etc\\passwd', '/%00/etc/passwd', '/assets/%2e%2e%5c%2e%2e%5cetc%5cpasswd'):
        status, _, body = s.request('GET', path, token=False)
        expect(status in (400, 403, 404), 'GET %s: status %s' % (path, status))
        expect(b'root:' not in body, 'GET %s served a system file' % path)


def timed_call(s, what, limit=1.0):
    start = time.monotonic()
    expect_status(s.call('get_settings'), 200, what)
    took = time.monotonic() - start
    expect(took < limit, '%s: answered in %.2f s (limit %.1f s)' % (what, took, limit))


def memory_report(s, before, what):
    after = s.rss_kb()
    print('     %s: resident memory %d kB before, %d kB after' % (what, before, after), flush=True)
    expect(after - before <= HEAD_ATTACK_RSS_LIMIT_KB,
           '%s: memory grew by %d kB (limit %d kB)' % (what, after - before, HEAD_ATTACK_RSS_LIMIT_KB))


def send_until_answered(sock, chunks, limit_bytes):
    """Sends chunk after chunk until the server answers or closes; returns its answer."""
    sent = 0
    for chunk in chunks:
        try:
            sock.sendall(chunk)
        except (BrokenPipeError, ConnectionResetError, socket.timeout):
            break
        sent += len(chunk)
        if select.select([sock], [], [], 0)[0] or sent >= limit_bytes:
            break
    return parse_response(read_until_closed(sock))


def idle_connections(s):
    before = s.rss_kb()
    socks = [s.connect(30) for _ in range(200)]
    try:
        time.sleep(0.5)
        for _ in range(5):
            timed_call(s, 'a call beside 200 idle connections')
    finally:
        for sock in socks:
            sock.close()
    memory_report(s, before, '200 idle connections')


def slow_headers(s):
    """32 clients each sending one header byte a second, as long as they are let."""
    before = s.rss_kb()
    head = ('GET / HTTP/1.1\r\nHost: %s\r\nX-Slow: ' % s.host).encode() + b'a' * 64
    socks = [s.connect(30) for _ in range(32)]
    ended = [None] * len(socks)
    started = time.monotonic()
    try:
        for second in range(HEAD_DEADLINE_S + 5):
            for i, sock in enumerate(socks):
                if ended[i] is not None:
                    continue
                try:
                    sock.send(head[second:second + 1])
                    if select.select([sock], [], [], 0)[0]:
                        ended[i] = (time.monotonic() - started, sock.recv(65536))
                except OSError as error:
                    ended[i] = (time.monotonic() - started, str(error).encode())
            timed_call(s, 'a call while 32 clients send a header byte a second')
            if all(e is not None for e in ended):
                break
            time.sleep(1)
    finally:
        for sock in socks:
            sock.close()
    expect(all(e is not None for e in ended), 'every slow client was dropped: %r' % ended)
    latest = max(e[0] for e in ended)
    expect(latest < HEAD_DEADLINE_S + 3, 'dropped after %.1f s, the deadline is %d s' % (latest, HEAD_DEADLINE_S))
    statuses = {parse_response(e[1])[0] for e in ended}
    expect(statuses <= {408, None}, 'told why (408): %r' % statuses)
    memory_report(s, before, '32 slow clients')


def many_headers(s):
    """8 clients each sending 8,192 headers of 8 KB; 4 sending a 256 MiB request line."""
    before = s.rss_kb()
    results = {}

    def headers(key):
        sock = s.connect(30)
        try:
            line = b'X-Big: ' + b'h' * 8182 + b'\r\n'
            chunks = [('GET / HTTP/1.1\r\nHost: %s\r\n' % s.host).encode()] + [line * 8] * 1024
            results[key] = send_until_answered(sock, chunks, 8192 * len(line))
        finally:
            sock.close()

    def request_line(key):
        sock = s.connect(30)
        try:
            chunks = [b'GET /'] + [b'a' * (1024 * 1024)] * 256
            results[key] = send_until_answered(sock, chunks, 256 * 1024 * 1024)
        finally:
            sock.close()

    threads = [threading.Thread(target=headers, args=('headers %d' % i,)) for i in range(8)]
    threads += [threading.Thread(target=request_line, args=('request line %d' % i,)) for i in range(4)]
    for t in threads:
        t.start()
    timed_call(s, 'a call while 12 clients send endless heads', limit=2.0)
    for t in threads:
        t.join(120)
    for key, (status, headers_, _) in sorted(results.items()):
        wanted = 414 if key.startswith('request line') else 431
        expect(status == wanted, '%s: status %s, wanted %d' % (key, status, wanted))
        expect('content-security-policy' in headers_, '%s: the refusal carries the page\'s headers' % key)
    expect(len(results) == 12, 'every client was answered: %r' % sorted(results))
    # A head just within the limits is still served.
    fields = {'X-Field-%d' % i: 'v' * 64 for i in range(90)}
    expect_status(s.request('GET', '/', headers=fields, token=False), 200, '90 headers of 64 bytes')
    time.sleep(1)
    memory_report(s, before, 'endless heads')


def second_listener(s):
    """Another program of the same user trying to listen on the server's port."""
    for family, address in ((socket.AF_INET, '127.0.0.1'), (socket.AF_INET6, '::1')):
        sock = socket.socket(family, socket.SOCK_STREAM)
        try:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
            if family == socket.AF_INET6:
                sock.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
            try:
                sock.bind((address, s.port))
                sock.listen(16)
                bound = True
            except OSError:
                bound = False
            expect(not bound, 'a second socket listens on %s port %d' % (address, s.port))
        finally:
            sock.close()
    # Every connection, at either address, reaches the server itself.
    for family, address in ((socket.AF_INET, '127.0.0.1'), (socket.AF_INET6, '::1')):
        for _ in range(20):
            sock = socket.socket(family, socket.SOCK_STREAM)
            sock.settimeout(10)
            try:
                sock.connect((address, s.port))
                sock.sendall(('POST /ipc/get_settings HTTP/1.1\r\nHost: localhost:%d\r\nX-Dustwick-Token: %s\r\n'
                              'Connection: close\r\n\r\n' % (s.port, TOKEN)).encode())
                data = read_until_closed(sock)
            finally:
                sock.close()
            expect(parse_response(data)[0] == 200, 'a call at %s answered by the server' % address)


def nul_in_paths(s):
    keep = os.path.join(s.scratch, 'cache', 'keep-nul.txt')
    with open(keep, 'w') as f:
        f.write('keep')
    root = os.path.join(s.scratch, 'home')
    for command in ('scan_large_files', 'scan_duplicates'):
        status, _, body = s.call(command, {'root': root + '\u0000/etc'})
        expect(status == 200 and 'NUL' in json.loads(body).get('error', ''), '%s refused: %r' % (command, body[:200]))
    status, _, body = s.call('clean_files', {'paths': [keep + '\u0000.tmp'], 'mode': 'permanent', 'scope': 'junk'})
    expect(status == 200 and 'NUL' in json.loads(body).get('error', ''), 'clean_files refused: %r' % body[:200])
    expect(os.path.exists(keep), 'the file before the NUL is untouched')


ATTACKS = [
    ('no token', no_token),
    ('a wrong token of the right length', wrong_token),
    ('the token in the query string of a call', token_in_query_of_call),
    ('a foreign or missing Host', foreign_or_missing_host),
    ('a DNS-rebinding Host', dns_rebinding_host),
    ('an Origin from another site', origin_of_another_site),
    ('bodies over the cap', bodies_over_the_cap),
    ('a slow client trickling bytes', slow_client_trickling_bytes),
    ('200 concurrent event streams', concurrent_event_streams),
    ('malformed JSON', malformed_json),
    ('huge numbers', huge_numbers),
    ('deep nesting', deep_nesting),
    ('invalid UTF-8 in paths', invalid_utf8_in_paths),
    ('a static path that climbs out', static_path_climbing),
    ('200 idle connections', idle_connections),
    ('32 clients sending a header byte a second', slow_headers),
    ('endless request heads', many_headers),
    ('a second listener on the port', second_listener),
    ('a NUL character in paths', nul_in_paths),
]


def warm_up(s):
    """The work a page does, so that memory the server keeps for good is counted before."""
    for _ in range(3):
        expect_status(s.request('GET', '/', token=False), 200, 'the page')
        expect_status(s.call('get_settings'), 200, 'get_settings')
        sock = s.connect()
        sock.sendall(('GET /events?token=%s HTTP/1.1\r\nHost: %s\r\n\r\n' % (TOKEN, s.host)).encode())
        sock.recv(4096)
        sock.close()
        expect_status(s.call('save_settings', b'{'), 400, 'a bad call')
        expect_status(s.call('save_settings', b'[' * (MAX_BODY - 1)), 400, 'a large bad call')


def main():
    binary, scratch = sys.argv[1], sys.argv[2]
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    server = Server(binary, scratch)
    passed = failed = 0
    try:
        warm_up(server)
        time.sleep(1)
        before = server.rss_kb()
        for name, attack in ATTACKS:
            started = time.monotonic()
            try:
                attack(server)
                expect(server.alive(), 'dustwick-web is still running')
                passed += 1
                print('ok   %s (%.1f s, resident memory %+d kB)' % (name, time.monotonic() - started,
                                                                    server.rss_kb() - before), flush=True)
            except Exception as error:  # one failed attack must not hide the others
                failed += 1
                print('FAIL %s: %s' % (name, error), flush=True)
                traceback.print_exc()
                if not server.alive():
                    print('dustwick-web ended: %s' % server.process.poll())
                    break
        time.sleep(1)
        after = server.rss_kb() if server.alive() else None
        print('resident memory: %d kB before the attacks, %s kB after' % (before, after))
        try:
            expect(server.alive(), 'dustwick-web survived every attack')
            expect_status(server.request('GET', '/', token=False), 200, 'the page after the attacks')
            expect_status(server.call('get_settings'), 200, 'a call after the attacks')
            expect(after - before <= RSS_GROWTH_LIMIT_KB,
                   'memory grew by %d kB (limit %d kB)' % (after - before, RSS_GROWTH_LIMIT_KB))
            passed += 1
            print('ok   memory flat and still serving (%+d kB)' % (after - before))
        except Exception as error:
            failed += 1
            print('FAIL memory flat and still serving: %s' % error)
    finally:
        code = server.stop()
        if code not in (0, None):
            failed += 1
            print('FAIL dustwick-web exited with %s' % code)
    print('0 skipped')
    print('%d passed, %d failed' % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
