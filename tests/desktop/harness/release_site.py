"""A maker's site on 127.0.0.1 for update tests: an update description and a release signed
with a minisign key pair made for the test (Debian's minisign tool, through scripts/sign-release.sh)."""

import base64
import functools
import http.server
import json
import os
import subprocess
import threading


_SIGN_RELEASE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'scripts',
                             'sign-release.sh')


class ReleaseSite:
    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.pub = os.path.join(folder, 'release.pub')
        self.key = os.path.join(folder, 'release.key')
        subprocess.run(['minisign', '-G', '-W', '-f', '-p', self.pub, '-s', self.key], check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        handler = functools.partial(_QuietHandler, directory=folder)
        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, name):
        return f'http://127.0.0.1:{self.server.server_address[1]}/{name}'

    def public_key_setting(self):
        """The public-key file as the build setting carries it: its Base64 text."""
        with open(self.pub, 'rb') as f:
            return base64.b64encode(f.read()).decode()

    def publish(self, version, platform, name, data):
        """Puts the release file on the site, signed, and describes it in updater.json."""
        path = os.path.join(self.folder, name)
        with open(path, 'wb') as f:
            f.write(data)
        # Signed as releases are: by the signing script, which names the version in the signature.
        signed = subprocess.run([_SIGN_RELEASE, path, version], check=True,
                                env=dict(os.environ, MINISIGN_KEY=self.key), stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        signature = signed.stdout.decode().strip()
        description = {'version': version, 'notes': 'Faster scans.', 'pub_date': '2024-05-01T10:00:00Z',
                       'platforms': {platform: {'url': self.url(name), 'signature': signature}}}
        with open(os.path.join(self.folder, 'updater.json'), 'w') as f:
            json.dump(description, f)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
