// A made-up user account for the system tools: an autostart folder with the
// user's own entries and a system one beside it, AppImages with their menu
// entries, a real Flatpak installation of its own (built offline), and the
// folder the settings are kept in. Every place the back end looks lies under
// one root, so nothing of the machine's own shows or can be changed.

import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, symlinkSync, utimesSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { makeAccount, sparseFile, type Account } from './account';

export const FLATPAK_ID = 'org.dustwick.Hello';

export interface ToolsFixture extends Account {
  /** The user's autostart folder and the entries in it. */
  autostart: string;
  disabledFolder: string;
  notes: string;
  chat: string;
  /** An entry of the system's autostart folder: listed, never switched. */
  systemEntry: string;
  /** Where the settings file lives. */
  dataFolder: string;
  appImage: string;
  appImageMenuEntry: string;
  otherAppImage: string;
  flatpakData: string;
  /** The Flatpak installation's own folder for the application, gone once it is uninstalled. */
  flatpakDeploy: string;
}

const DAY = 86_400;

function write(path: string, text: string, daysAgo = 0): void {
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, text);
  if (daysAgo > 0) {
    const t = Date.now() / 1000 - daysAgo * DAY;
    utimesSync(path, t, t);
  }
}

function sized(path: string, bytes: number, daysAgo: number): void {
  mkdirSync(dirname(path), { recursive: true });
  sparseFile(path, bytes);
  const t = Date.now() / 1000 - daysAgo * DAY;
  utimesSync(path, t, t);
}

/**
 * A user installation with a runtime made of busybox and a tiny application
 * with AppStream data (the only place its name and version are read from).
 */
function buildFlatpak(root: string, env: NodeJS.ProcessEnv): void {
  const run = (...args: string[]) => execFileSync('flatpak', args, { env, stdio: 'ignore', timeout: 60_000 });
  const repo = join(root, 'repo');
  const runtime = join(root, 'runtime');
  mkdirSync(join(runtime, 'files/bin'), { recursive: true });
  copyFileSync('/bin/busybox', join(runtime, 'files/bin/busybox'));
  symlinkSync('busybox', join(runtime, 'files/bin/sh'));
  write(
    join(runtime, 'metadata'),
    '[Runtime]\nname=org.dustwick.TestPlatform\nruntime=org.dustwick.TestPlatform/x86_64/1\nsdk=org.dustwick.TestPlatform/x86_64/1\n',
  );
  run('build-export', '--runtime', '--files=files', '--metadata=metadata', repo, runtime, '1');
  run('--user', 'remote-add', '--no-gpg-verify', 'local', `file://${repo}`);
  run('--user', 'install', '-y', '--noninteractive', 'local', 'runtime/org.dustwick.TestPlatform//1');
  const app = join(root, 'app');
  run('build-init', app, FLATPAK_ID, 'org.dustwick.TestPlatform', 'org.dustwick.TestPlatform', '1');
  write(join(app, 'files/bin/hello'), '#!/bin/sh\necho hello\n');
  execFileSync('chmod', ['700', join(app, 'files/bin/hello')]);
  const appstream = join(app, 'files/share/app-info/xmls', `${FLATPAK_ID}.xml`);
  write(
    appstream,
    `<?xml version="1.0" encoding="UTF-8"?>
<components version="0.8" origin="local"><component type="desktop"><id>${FLATPAK_ID}</id>
<name>Hello Dustwick</name><summary>test</summary>
<releases><release version="2.5.1" timestamp="1700000000"/></releases></component></components>`,
  );
  execFileSync('gzip', ['-f', appstream]);
  run('build-finish', '--command=hello', app);
  run('build-export', repo, app, 'stable');
  run('--user', 'install', '-y', '--noninteractive', 'local', `app/${FLATPAK_ID}//stable`);
}

/** With `flatpak`, also a Flatpak installation holding the application (a second or so to build). */
export function makeToolsFixture(where: string, { flatpak = false } = {}): ToolsFixture {
  const account = makeAccount(where);
  const { root, home, config, data } = account;
  const systemConfig = join(root, 'etc-xdg');
  mkdirSync(systemConfig);

  const autostart = join(config, 'autostart');
  const notes = join(autostart, 'notes.desktop');
  const chat = join(autostart, 'chat.desktop');
  write(notes, '[Desktop Entry]\nType=Application\nName=Notes\nExec=notes --hidden\n');
  write(chat, '[Desktop Entry]\nType=Application\nName=Chat\nExec=/opt/chat/chat --minimized\n');
  const systemEntry = join(systemConfig, 'autostart/agent.desktop');
  write(systemEntry, '[Desktop Entry]\nType=Application\nName=Update Agent\nExec=/usr/libexec/update-agent\n');

  const applications = join(home, 'Applications');
  const appImage = join(applications, 'Sketchbook.AppImage');
  sized(appImage, 84_213_760, 200);
  const appImageMenuEntry = join(data, 'applications', 'appimagekit-sketchbook.desktop');
  write(
    appImageMenuEntry,
    `[Desktop Entry]\nType=Application\nName=Sketchbook\nX-AppImage-Version=3.2.0\nExec=${appImage} %U\nIcon=sketchbook\n`,
    200,
  );
  const otherAppImage = join(applications, 'Tuner.AppImage');
  sized(otherAppImage, 23_068_672, 40);

  const flatpakData = join(home, '.var/app', FLATPAK_ID);
  write(join(flatpakData, 'config/settings.ini'), 'volume=7\n');
  sized(join(flatpakData, 'cache/thumbnails.db'), 5_242_880, 3);

  const env: Record<string, string> = {
    ...account.env,
    XDG_CONFIG_DIRS: systemConfig,
    // Flatpak and libflatpak read these: the machine's own installations stay out of sight.
    FLATPAK_USER_DIR: join(root, 'flatpak-user'),
    FLATPAK_SYSTEM_DIR: join(root, 'flatpak-system'),
    FLATPAK_CONFIG_DIR: join(root, 'flatpak-config'),
  };
  if (flatpak) buildFlatpak(join(root, 'flatpak-build'), { PATH: process.env.PATH ?? '/usr/bin:/bin', ...env });

  return {
    ...account,
    env,
    untouchable: [systemEntry, otherAppImage],
    autostart,
    disabledFolder: join(autostart, '.dustwick-disabled'),
    notes,
    chat,
    systemEntry,
    dataFolder: join(config, 'Dustwick'),
    appImage,
    appImageMenuEntry,
    otherAppImage,
    flatpakData,
    flatpakDeploy: join(root, 'flatpak-user', 'app', FLATPAK_ID),
  };
}
