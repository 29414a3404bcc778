"""A copy of the desktop program started in a scratch home, and what it reports."""

import json
import os
import subprocess
import tempfile
import threading
import time


def scratch_environment(root):
    """HOME and the XDG folders inside `root`, and the settings the tests run WebKit with."""
    folders = {
        'HOME': 'home',
        'XDG_CONFIG_HOME': 'config',
        'XDG_DATA_HOME': 'data',
        'XDG_CACHE_HOME': 'cache',
        'XDG_STATE_HOME': 'state',
        'XDG_RUNTIME_DIR': 'runtime',
    }
    env = dict(os.environ)
    for var, name in folders.items():
        path = os.path.join(root, name)
        os.makedirs(path, mode=0o700, exist_ok=True)
        env[var] = path
    env['WEBKIT_DISABLE_COMPOSITING_MODE'] = '1'
    env['GDK_BACKEND'] = 'x11'
    env['NO_AT_BRIDGE'] = '1'
    return env


def wait_until(check, timeout, what, interval=0.05):
    """Polls `check` until it returns something true, and returns that; fails after `timeout`."""
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f'timed out after {timeout} s waiting for {what}')
        time.sleep(interval)


class Program:
    """One running copy. For the probe build, each JSON line it prints is kept as a record."""

    def __init__(self, binary, work_dir, settings=None, extra_env=None, args=()):
        self.scratch = tempfile.mkdtemp(prefix='scratch-', dir=work_dir)
        self.env = scratch_environment(self.scratch)
        self.env.update(extra_env or {})
        if settings is not None:
            self.write_settings(settings)
        self.stderr_path = os.path.join(self.scratch, 'stderr.txt')
        self.records = []
        self._lock = threading.Lock()
        self._pid = None
        self.started = time.monotonic()
        self.proc = subprocess.Popen(
            [binary, *args], env=self.env, cwd=self.scratch, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=open(self.stderr_path, 'wb'))
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    @property
    def pid(self):
        return self._pid if self._pid is not None else self.proc.pid

    def follow(self, pid):
        """Tracks the copy a restart started (a process of its own) instead of the first one."""
        self._pid = pid

    def settings_path(self):
        return os.path.join(self.env['XDG_CONFIG_HOME'], 'Dustwick', 'settings.json')

    def write_settings(self, settings):
        path = self.settings_path()
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as f:
            json.dump(settings, f, indent=2)

    def _read(self):
        for raw in self.proc.stdout:
            try:
                record = json.loads(raw)
            except ValueError:
                continue
            record['_seen'] = time.monotonic()
            with self._lock:
                self.records.append(record)

    def mark(self):
        """A position in the records: wait_for(..., after=mark) looks only at later ones."""
        with self._lock:
            return len(self.records)

    def find(self, predicate, after=0):
        with self._lock:
            return [r for r in self.records[after:] if predicate(r)]

    def wait_for(self, predicate, what, after=0, timeout=20):
        def check():
            found = self.find(predicate, after)
            if found:
                return found[0]
            if not self._reader.is_alive() and not self.find(predicate, after):
                # Every copy has closed its output (a restarted copy keeps the same one).
                raise AssertionError(f'the program ended ({self.proc.poll()}) while waiting for {what}')
            return None
        return wait_until(check, timeout, what)

    def run_script(self, script):
        self.proc.stdin.write((script.replace('\n', ' ') + '\n').encode())
        self.proc.stdin.flush()

    def post(self, call_id, command, args=None):
        """Posts a call through the page's own channel, as the page's transport does."""
        message = json.dumps({'id': call_id, 'cmd': command, 'args': args if args is not None else {}})
        self.run_script(f'window.webkit.messageHandlers.dustwick.postMessage({message});')

    def page_text(self):
        """The text the page shows now (probe build)."""
        after = self.mark()
        self.run_script("window.webkit.messageHandlers.dustwickProbe.postMessage("
                        "{kind: 'text', text: document.body.innerText});")
        return self.wait_for(lambda r: r.get('kind') == 'text', "the page's text", after)['text']

    def wait_reply(self, call_id, after=0, timeout=20):
        record = self.wait_for(lambda r: r.get('kind') == 'reply' and r['args'][0] == call_id,
                               f'the reply to call {call_id}', after, timeout)
        return record['args'][1]

    def alive(self):
        if self._pid is None:
            return self.proc.poll() is None
        try:
            with open(f'/proc/{self._pid}/stat') as f:
                return f.read().rsplit(')', 1)[1].split()[0] != 'Z'
        except OSError:
            return False

    def wait_exit(self, timeout=20):
        """The exit code; for a followed copy, the one its last words report."""
        if self._pid is None:
            try:
                return self.proc.wait(timeout)
            except subprocess.TimeoutExpired:
                raise AssertionError(f'the program did not end within {timeout} s')
        wait_until(lambda: not self.alive(), timeout, 'the program to end')
        ends = self.find(lambda r: r.get('kind') == 'exit')
        return ends[-1]['code'] if ends else None

    def stderr(self):
        with open(self.stderr_path, 'rb') as f:
            return f.read().decode(errors='replace')

    def stop(self):
        if self._pid is not None and self.alive():
            os.kill(self._pid, 15)
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
