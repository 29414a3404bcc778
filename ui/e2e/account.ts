// The made-up user account every browser journey runs over: one real
// (link-free) root holding the home folder, the XDG folders and the temporary
// folder the back end is pointed at, and the stand-ins for the machine's
// shared temporary and crash folders. Each journey's fixture fills it with
// what that journey needs; what differs between them is passed in or added
// after.

import { mkdirSync, realpathSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Fixture } from './fixture';

export interface Account extends Fixture {
  home: string;
  config: string;
  cache: string;
  data: string;
  tmp: string;
}

export interface AccountOptions {
  /** The text of the user's user-dirs.dirs; without it the account has none. */
  userDirs?: string;
}

/** Empties `where` and makes the account there, with nothing in it to report or to keep yet. */
export function makeAccount(where: string, { userDirs }: AccountOptions = {}): Account {
  rmSync(where, { recursive: true, force: true });
  mkdirSync(where, { recursive: true });
  const root = realpathSync(where);
  const dir = (name: string) => {
    const path = join(root, name);
    mkdirSync(path, { recursive: true });
    return path;
  };
  const home = dir('home');
  const config = dir('config');
  const cache = dir('cache');
  const data = dir('data');
  const tmp = dir('tmp');
  if (userDirs !== undefined) writeFileSync(join(config, 'user-dirs.dirs'), userDirs);
  return {
    root,
    home,
    config,
    cache,
    data,
    tmp,
    env: { HOME: home, XDG_CONFIG_HOME: config, XDG_CACHE_HOME: cache, XDG_DATA_HOME: data, TMPDIR: tmp },
    sharedTemp: dir('var-tmp'),
    crashReports: dir('var-crash'),
    trash: join(data, 'Trash'),
    junk: [],
    untouchable: [],
  };
}

/**
 * A file of `bytes` that is sized without being written: the back end goes by
 * the length a file reports, and the disk stays free.
 */
export function sparseFile(path: string, bytes: number): void {
  writeFileSync(path, '');
  truncateSync(path, bytes);
}
