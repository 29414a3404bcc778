// Starts the real loopback shell against a fixture. The back end also looks
// at the machine's shared temporary and crash folders, which belong to no
// fixture; where the system lets us, the shell runs in a private mount
// namespace with empty fixture folders mounted over them, so a scan cannot
// even see the real ones.

import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import type { Fixture } from './fixture';

export type Isolation = 'mount namespace' | 'user and mount namespace' | 'none';

export interface RunningShell {
  url: string;
  isolation: Isolation;
  stop(): Promise<void>;
  output(): string;
}

// Runs inside the new namespace: hide the shared folders that exist (never
// creating one on the host), then become the shell.
const HIDE_SHARED_FOLDERS = `
set -eu
hide() { if [ -d "$1" ]; then mount --bind "$2" "$1"; fi; }
hide /var/tmp "$DW_E2E_SHARED_TEMP"
hide /var/crash "$DW_E2E_CRASH_REPORTS"
exec "$DW_E2E_BINARY" --port 0
`;

const ATTEMPTS: { isolation: Isolation; command: string[] }[] = [
  { isolation: 'mount namespace', command: ['unshare', '--mount', '--propagation', 'private', 'sh', '-c', HIDE_SHARED_FOLDERS] },
  {
    isolation: 'user and mount namespace',
    command: ['unshare', '--user', '--map-root-user', '--mount', '--propagation', 'private', 'sh', '-c', HIDE_SHARED_FOLDERS],
  },
];

function launch(command: string[], env: NodeJS.ProcessEnv): Promise<{ child: ChildProcess; url: string; output: () => string }> {
  return new Promise((resolve, reject) => {
    const child = spawn(command[0], command.slice(1), { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let text = '';
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`the shell did not print its address within 10 s:\n${text}`));
    }, 10_000);
    const take = (chunk: Buffer) => {
      text += chunk.toString();
      const m = /Dustwick is running at (http:\/\/127\.0\.0\.1:\d+\/#token=\S+)/.exec(text);
      if (m) {
        clearTimeout(timer);
        resolve({ child, url: m[1], output: () => text });
      }
    };
    child.stdout!.on('data', take);
    child.stderr!.on('data', take);
    child.on('error', (err) => {
      clearTimeout(timer);
      reject(err);
    });
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      reject(new Error(`the shell ended before it was ready (${signal ?? code}):\n${text}`));
    });
  });
}

export async function startShell(binary: string, fixture: Fixture): Promise<RunningShell> {
  if (!existsSync(binary)) throw new Error(`no loopback shell at ${binary}; build it first (scripts/setup.sh)`);
  const env: NodeJS.ProcessEnv = {
    PATH: process.env.PATH ?? '/usr/bin:/bin',
    LANG: 'C.UTF-8',
    ...fixture.env,
    DW_E2E_BINARY: binary,
    DW_E2E_SHARED_TEMP: fixture.sharedTemp,
    DW_E2E_CRASH_REPORTS: fixture.crashReports,
  };
  const failures: string[] = [];
  let started: Awaited<ReturnType<typeof launch>> | null = null;
  let isolation: Isolation = 'none';
  // DW_E2E_NAMESPACE=off runs without one, to check that the tests then refuse to clean.
  for (const attempt of process.env.DW_E2E_NAMESPACE === 'off' ? [] : ATTEMPTS) {
    try {
      started = await launch(attempt.command, env);
      isolation = attempt.isolation;
      break;
    } catch (err) {
      failures.push(`${attempt.isolation}: ${(err as Error).message.trim()}`);
    }
  }
  if (!started) {
    // Still safe: every test checks each path before it lets a clean through.
    const why = failures.length > 0 ? failures.join('; ') : 'DW_E2E_NAMESPACE=off';
    console.warn(`No private mount namespace (${why}); the scan will see the real /var/tmp and /var/crash.`);
    started = await launch([binary, '--port', '0'], env);
  }
  const { child, url, output } = started;
  return {
    url,
    isolation,
    output,
    stop: () =>
      new Promise<void>((resolve) => {
        if (child.exitCode !== null || child.signalCode !== null) return resolve();
        const force = setTimeout(() => child.kill('SIGKILL'), 5_000);
        child.once('exit', () => {
          clearTimeout(force);
          resolve();
        });
        child.kill('SIGTERM');
      }),
  };
}
