// The cleans that run from the tool screens, held by the frame so that they
// outlive the screen they were started from: coming back shows the running
// clean's progress, and a tool never runs two cleans at once.

import { useCallback, useEffect, useRef, useState } from 'react';
import type { Backend } from '../bridge/backend';
import type { CleanMode, CleanResult, CleanScope } from '../bridge/records';

/** The tools whose results are cleaned through the frame. */
export type CleanOrigin = 'cleaner' | 'duplicates' | 'large' | 'space' | 'apps';

export interface CleanProgress {
  done: number;
  total: number;
}

export interface CleanRequest {
  origin: CleanOrigin;
  /** The report the paths were chosen from; handed back when the clean succeeds. */
  report: unknown;
  paths: string[];
  mode: CleanMode;
  scope: CleanScope;
  /** Told of a failed clean, for a screen that shows why; the others show their results again. */
  onFailed?: (failure: unknown) => void;
}

/**
 * Called once the clean command replies with a summary (also one that says it was stopped),
 * with the report it was started from and the number of entries it was given.
 */
export type CleanSucceeded = (origin: CleanOrigin, report: unknown, result: CleanResult, mode: CleanMode, total: number) => void;

export function useCleanRuns(backend: Backend, onSucceeded: CleanSucceeded) {
  const [progress, setProgress] = useState<Partial<Record<CleanOrigin, CleanProgress>>>({});
  // Tested and set before anything is awaited, so two presses in one tick
  // cannot both start a clean.
  const running = useRef(new Set<CleanOrigin>());
  // A clean outlives the render it started in: it reports to the latest handler.
  const succeeded = useRef(onSucceeded);
  useEffect(() => {
    succeeded.current = onSucceeded;
  });

  const setOne = useCallback((origin: CleanOrigin, value: CleanProgress | null) => {
    setProgress((all) => {
      const next = { ...all };
      if (value) next[origin] = value;
      else delete next[origin];
      return next;
    });
  }, []);

  const startClean = useCallback(
    ({ origin, report, paths, mode, scope, onFailed }: CleanRequest) => {
      if (running.current.has(origin)) return;
      running.current.add(origin);
      setOne(origin, { done: 0, total: paths.length });
      backend
        .cleanFiles(paths, mode, scope, (done, total) => {
          if (running.current.has(origin)) setOne(origin, { done, total });
        })
        .then(
          (result) => {
            running.current.delete(origin);
            setOne(origin, null);
            succeeded.current(origin, report, result, mode, paths.length);
          },
          (failure) => {
            running.current.delete(origin);
            setOne(origin, null);
            onFailed?.(failure);
          },
        );
    },
    [backend, setOne],
  );

  const cleanProgress = useCallback((origin: CleanOrigin): CleanProgress | null => progress[origin] ?? null, [progress]);

  return { cleanProgress, startClean };
}
