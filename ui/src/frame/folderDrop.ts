// What the two folder launchers share about drops: the frame's drag-over flag,
// and a plain word when a drop cannot tell the page which folder it was.

import { useState } from 'react';
import { useBackend } from '../bridge/BackendContext';

export interface FolderDropProps {
  /** Whether something dragged hovers over the card (held by the frame). */
  dragOver: boolean;
  onDragState: (over: boolean) => void;
}

// Said in a browser tab and in Edge's app window on Windows alike: neither reveals the path.
export const DROP_NEEDS_WINDOW =
  'This window does not tell Dustwick where a dropped folder is. Use "Choose folder…" instead.';

/**
 * The dropped folder itself arrives through the window-level drop. Where the
 * host never reports drops (a browser), the card offers none, and a drop on it
 * anyway says so rather than doing nothing.
 */
export function useDropNote(): { onDrop: () => void; note: string | null } {
  const backend = useBackend();
  const [note, setNote] = useState<string | null>(null);
  return {
    onDrop: () => {
      if (!backend.folderDropsArrive) setNote(DROP_NEEDS_WINDOW);
    },
    note,
  };
}
