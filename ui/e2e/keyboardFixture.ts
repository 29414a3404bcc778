// One made-up account with something for every tool, small enough to make in
// a moment: a little junk of each category, a few duplicate sets and a tree
// whose duplicate search takes long enough to stop, large files, startup
// entries (the user's and the system's) and an AppImage with its menu entry.
// Every place the back end looks lies under the fixture's root.

import { mkdirSync, truncateSync, utimesSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { addDuplicates, addLargeFiles, addSlowDuplicates, makeHome, type FolderFixture } from './folderFixture';

export interface KeyboardFixture extends FolderFixture {
  /** Duplicate sets to find and clean. */
  photos: string;
  /** A duplicate search that runs long enough to be stopped. */
  slowFolder: string;
  /** Large files of every kind. */
  media: string;
  autostart: string;
  appImage: string;
}

const DAY_S = 86_400;

/** A file changed `daysAgo` days ago: old enough for every scan to count it. */
function old(path: string, bytes: number, daysAgo = 3): void {
  mkdirSync(dirname(path), { recursive: true });
  if (bytes > 1 << 20) {
    writeFileSync(path, '');
    truncateSync(path, bytes);
  } else {
    writeFileSync(path, Buffer.alloc(bytes, 0x61));
  }
  const t = Date.now() / 1000 - daysAgo * DAY_S;
  utimesSync(path, t, t);
}

export function makeKeyboardFixture(where: string): KeyboardFixture {
  const fx = makeHome(where);
  const { XDG_CACHE_HOME: cache, XDG_DATA_HOME: data, XDG_CONFIG_HOME: config, TMPDIR: tmp } = fx.env;

  // Junk of the four categories; the logs and the downloads are selected at first.
  for (const n of [1, 2, 3]) old(join(cache, 'thumbnails/normal', `thumb${n}.png`), 20_000 * n);
  old(join(tmp, 'build-7/out.o'), 3_145_728);
  old(join(tmp, 'session.lock'), 12);
  old(join(data, 'xorg/Xorg.0.log.old'), 2_097_152);
  old(join(data, 'xorg/Xorg.1.log'), 40_960);
  old(join(fx.home, 'Downloads/movie.mkv.part'), 5_242_880);
  old(join(fx.home, 'Downloads/report.pdf.crdownload'), 300_000);

  // What the Space Map goes into and cleans from: real bytes, so the map counts them.
  old(join(fx.home, 'Projects/render.blend'), 600_000);
  old(join(fx.home, 'Projects/notes.txt'), 20_000);

  const photos = addDuplicates(fx, 4).folder;
  const slowFolder = addSlowDuplicates(fx);
  const media = addLargeFiles(fx, 12).folder;

  // What starts at login: two entries of the user's, one of the system's.
  const autostart = join(config, 'autostart');
  const systemConfig = join(fx.root, 'etc-xdg');
  const entry = (path: string, name: string, exec: string) => {
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, `[Desktop Entry]\nType=Application\nName=${name}\nExec=${exec}\n`);
  };
  entry(join(autostart, 'notes.desktop'), 'Notes', 'notes --hidden');
  entry(join(autostart, 'chat.desktop'), 'Chat', '/opt/chat/chat --minimized');
  entry(join(systemConfig, 'autostart/agent.desktop'), 'Update Agent', '/usr/libexec/update-agent');

  // An AppImage with the menu entry made for it, removed by cleaning.
  const appImage = join(fx.home, 'Applications/Sketchbook.AppImage');
  old(appImage, 84_213_760, 200);
  const menuEntry = join(data, 'applications/appimagekit-sketchbook.desktop');
  mkdirSync(dirname(menuEntry), { recursive: true });
  writeFileSync(menuEntry, `[Desktop Entry]\nType=Application\nName=Sketchbook\nX-AppImage-Version=3.2.0\nExec=${appImage} %U\n`);

  fx.env.XDG_CONFIG_DIRS = systemConfig;
  // Flatpak's installations of the machine stay out of sight: these are empty.
  for (const [name, dir] of [
    ['FLATPAK_USER_DIR', 'flatpak-user'],
    ['FLATPAK_SYSTEM_DIR', 'flatpak-system'],
    ['FLATPAK_CONFIG_DIR', 'flatpak-config'],
  ]) {
    fx.env[name] = join(fx.root, dir);
    mkdirSync(fx.env[name], { recursive: true });
  }
  fx.untouchable.push(join(systemConfig, 'autostart/agent.desktop'));
  return { ...fx, photos, slowFolder, media, autostart, appImage };
}
