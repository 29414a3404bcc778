// The update row's state for as long as the settings screen is shown: a check
// on request, and the install of what it found.

import { useCallback, useEffect, useRef, useState } from 'react';
import type { Backend } from '../../bridge/backend';
import { errorMessage } from '../../format/format';
import type { UpdateState } from './updateRow';

export function useUpdateRow(backend: Backend) {
  const [state, setState] = useState<UpdateState>({ kind: 'idle' });
  const [inPlace, setInPlace] = useState<boolean | null>(null);
  /** Why the download page could not be opened; the row itself stays as it was. */
  const [linkFailure, setLinkFailure] = useState<string | null>(null);
  const live = useRef(true);
  const installing = useRef(false);

  const set = useCallback((next: UpdateState) => {
    if (live.current) setState(next);
  }, []);

  useEffect(() => {
    live.current = true;
    backend.canInstallInPlace().then(
      (answer) => live.current && setInPlace(answer),
      () => live.current && setInPlace(true),
    );
    return () => {
      live.current = false;
    };
  }, [backend]);

  const check = useCallback(async () => {
    setLinkFailure(null);
    set({ kind: 'checking' });
    try {
      const offer = await backend.checkForUpdate();
      set(offer ? { kind: 'available', version: offer.version, notes: offer.notes } : { kind: 'current' });
    } catch (failure) {
      set({ kind: 'error', message: errorMessage(failure) });
    }
  }, [backend, set]);

  const install = useCallback(async () => {
    // One install at a time, however quickly the button is pressed again.
    if (installing.current) return;
    installing.current = true;
    setLinkFailure(null);
    try {
      const canInstall = await backend.canInstallInPlace().catch(() => true);
      if (live.current) setInPlace(canInstall);
      if (!canInstall) {
        await backend.openSitePage('/download').catch((failure) => {
          if (live.current) setLinkFailure(errorMessage(failure));
        });
        return;
      }
      set({ kind: 'downloading', percent: 0 });
      await backend.installUpdate((percent) => set({ kind: 'downloading', percent }));
      set({ kind: 'ready' });
    } catch (failure) {
      set({ kind: 'error', message: errorMessage(failure) });
    } finally {
      installing.current = false;
    }
  }, [backend, set]);

  return { state, inPlace, linkFailure, check, install };
}
