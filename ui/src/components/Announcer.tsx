// The page's one live region: short sentences a screen reader says politely,
// without moving the focus. Each is added as a line of its own, so the same
// sentence said twice is heard twice and a quick run of them is heard in order;
// only the last few are kept.

import { createContext, useCallback, useContext, useMemo, useRef, useState, type ReactNode } from 'react';

export type Announce = (text: string) => void;

const AnnounceContext = createContext<Announce>(() => {});

/** Says a sentence through the frame's live region; outside a frame, says nothing. */
export function useAnnounce(): Announce {
  return useContext(AnnounceContext);
}

export const AnnounceProvider = AnnounceContext.Provider;

/** Lines kept in the region: enough for a burst said together, few enough to stay small. */
const KEPT = 3;

/** The announcer's function and the region to draw once, somewhere that stays on screen. */
export function useAnnouncer(): { announce: Announce; region: ReactNode } {
  const [lines, setLines] = useState<{ id: number; text: string }[]>([]);
  const next = useRef(0);
  const announce = useCallback((text: string) => {
    const id = ++next.current;
    setLines((shown) => [...shown.slice(1 - KEPT), { id, text }]);
  }, []);
  const region = useMemo(
    () => (
      <div className="visually-hidden announcements" role="log" aria-live="polite" aria-label="Announcements">
        {lines.map((line) => (
          <p key={line.id}>{line.text}</p>
        ))}
      </div>
    ),
    [lines],
  );
  return { announce, region };
}
