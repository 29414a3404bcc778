// The map the Space Map shows, held by the frame so that it outlives the cleaning summary: the
// back end's report, the trail of folders from the root to the one on show, and the calls that
// go into a folder, come back up, refresh after a clean and hand the back end's memory back.

import { useCallback, useRef, useState } from 'react';
import type { Backend } from '../../bridge/backend';
import type { SpaceFolder, SpaceReport } from '../../bridge/records';
import { errorMessage } from '../../format/format';
import { childPath } from './spaceTree';

export interface Level {
  id: number;
  name: string;
  path: string;
  tree: SpaceFolder;
}

export interface SpaceMapState {
  report: SpaceReport;
  /** From the root (first) to the folder on show (last). */
  trail: Level[];
  /** The last failure of a call on the map, said once on the screen. */
  error: string | null;
}

function rootLevel(report: SpaceReport): Level {
  return { id: report.tree[4], name: report.tree[1], path: report.root, tree: report.tree };
}

export function useSpaceMap(backend: Backend) {
  const [map, setMapState] = useState<SpaceMapState | null>(null);
  // Replies come back after the user may have moved on: they are checked against the map as it is then.
  const current = useRef<SpaceMapState | null>(null);
  const setMap = useCallback((next: SpaceMapState | null) => {
    current.current = next;
    setMapState(next);
  }, []);

  const show = useCallback((report: SpaceReport) => setMap({ report, trail: [rootLevel(report)], error: null }), [setMap]);

  /** Drops the map and tells the back end, which frees the tree it keeps for it. */
  const close = useCallback(() => {
    if (current.current === null) return;
    setMap(null);
    backend.closeSpaceMap().catch(() => {});
  }, [backend, setMap]);

  /** Puts one folder's fresh tree in its place in the trail, if the same map still shows it. */
  const replaceLevel = useCallback(
    (mapId: number, id: number, path: string, tree: SpaceFolder) => {
      const now = current.current;
      if (!now || now.report.map !== mapId) return;
      const at = now.trail.findIndex((l) => l.id === id);
      if (at < 0) return;
      const trail = [...now.trail];
      trail[at] = { ...trail[at], path, tree };
      const report = at === 0 ? { ...now.report, totalBytes: tree[2], fileCount: tree[3] } : now.report;
      setMap({ report, trail, error: null });
    },
    [setMap],
  );

  const failed = useCallback(
    (mapId: number, failure: unknown) => {
      const now = current.current;
      if (now && now.report.map === mapId) setMap({ ...now, error: errorMessage(failure) });
    },
    [setMap],
  );

  /**
   * Goes down a chain of folders from the one on show (each the child of the one before). What the
   * held reply has of them is shown at once; the last is asked for afresh, with the back end's
   * whole budget of nodes for it alone.
   */
  const goInto = useCallback(
    (chain: SpaceFolder[], separator: string) => {
      const now = current.current;
      if (!now || chain.length === 0) return;
      const trail = [...now.trail];
      for (const folder of chain) {
        const parent = trail[trail.length - 1];
        trail.push({ id: folder[4], name: folder[1], path: childPath(parent.path, folder[1], separator), tree: folder });
      }
      setMap({ ...now, trail, error: null });
      const target = trail[trail.length - 1];
      const mapId = now.report.map;
      backend.spaceChildren(mapId, target.id).then(
        (reply) => replaceLevel(mapId, target.id, reply.path, reply.tree),
        (failure) => failed(mapId, failure),
      );
    },
    [backend, replaceLevel, failed],
  );

  /** Shows the folder at `depth` of the trail (0: the root). */
  const goUp = useCallback(
    (depth: number) => {
      const now = current.current;
      if (!now || depth >= now.trail.length - 1) return;
      setMap({ ...now, trail: now.trail.slice(0, depth + 1), error: null });
    },
    [setMap],
  );

  /**
   * After a clean the back end has taken out what went: every folder of the trail is asked for
   * again, from the root down, so sizes shrink all the way up. A folder that went itself ends the
   * trail at its parent.
   */
  const refresh = useCallback(async () => {
    const start = current.current;
    if (!start) return;
    const mapId = start.report.map;
    for (const level of start.trail) {
      try {
        const reply = await backend.spaceChildren(mapId, level.id);
        replaceLevel(mapId, level.id, reply.path, reply.tree);
      } catch (failure) {
        const now = current.current;
        if (!now || now.report.map !== mapId) return;
        const at = now.trail.findIndex((l) => l.id === level.id);
        if (at > 0) setMap({ ...now, trail: now.trail.slice(0, at) });
        else failed(mapId, failure);
        return;
      }
    }
  }, [backend, replaceLevel, failed, setMap]);

  return { map, show, close, goInto, goUp, refresh };
}
