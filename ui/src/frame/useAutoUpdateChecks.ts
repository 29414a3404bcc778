import { useEffect, useRef } from 'react';
import type { Backend } from '../bridge/backend';

export const FIRST_CHECK_DELAY_MS = 4000;
export const CHECK_INTERVAL_MS = 86_400_000;

/**
 * While enabled: one update check 4 s after enabling, then one a day, and one
 * whenever the computer comes back online. A check that finds nothing or
 * fails changes nothing.
 */
export function useAutoUpdateChecks(backend: Backend, enabled: boolean, onFound: (version: string) => void) {
  const found = useRef(onFound);
  found.current = onFound;

  useEffect(() => {
    if (!enabled) return;
    let live = true;
    let daily: ReturnType<typeof setInterval> | undefined;
    const check = () => {
      backend.checkForUpdate().then(
        (offer) => {
          if (live && offer) found.current(offer.version);
        },
        () => {},
      );
    };
    const first = setTimeout(() => {
      check();
      daily = setInterval(check, CHECK_INTERVAL_MS);
    }, FIRST_CHECK_DELAY_MS);
    window.addEventListener('online', check);
    return () => {
      live = false;
      clearTimeout(first);
      clearInterval(daily);
      window.removeEventListener('online', check);
    };
  }, [backend, enabled]);
}
