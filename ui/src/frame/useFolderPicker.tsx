// Choosing one folder, whatever hosts the page: the desktop window's own
// dialog, or, in a browser, the page's chooser over the shell's listing.

import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import type { Backend } from '../bridge/backend';
import { FolderChooser } from '../components/FolderChooser';

/** The chosen folder, or null when the chooser is closed without a choice. */
export type PickFolder = (start?: string) => Promise<string | null>;

interface Request {
  start: string;
  resolve: (chosen: string | null) => void;
}

/**
 * `pickFolder` opens the host's chooser; `start` (else the default scan root)
 * is where the page's own chooser opens. `chooser` is that chooser while it is
 * open, for the frame to draw.
 */
export function useFolderPicker(backend: Backend): { pickFolder: PickFolder; chooser: ReactNode } {
  const [request, setRequest] = useState<Request | null>(null);
  const pending = useRef<Request | null>(null);

  const settle = useCallback((chosen: string | null) => {
    const open = pending.current;
    pending.current = null;
    setRequest(null);
    open?.resolve(chosen);
  }, []);

  const pickFolder = useCallback<PickFolder>(
    async (start) => {
      if (backend.folderChooser !== 'page') return backend.pickFolder();
      const first = start ?? (await backend.defaultScanRoot().catch(() => ''));
      settle(null);
      return new Promise<string | null>((resolve) => {
        pending.current = { start: first || '/', resolve };
        setRequest(pending.current);
      });
    },
    [backend, settle],
  );

  // A page that goes away closes its chooser without a choice.
  useEffect(() => () => pending.current?.resolve(null), []);

  const chooser = request ? (
    <FolderChooser
      key={request.start}
      start={request.start}
      list={backend.listFolders}
      onChoose={(path) => settle(path)}
      onCancel={() => settle(null)}
    />
  ) : null;
  return { pickFolder, chooser };
}
