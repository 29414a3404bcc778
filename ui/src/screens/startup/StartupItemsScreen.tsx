// What starts at login, each item switched off and on by the back end moving
// it aside and back. A switched file comes back under a new id, so after every
// switch the listing is read afresh, and the item stays busy until it is.

import { useCallback, useEffect, useRef, useState } from 'react';
import { useBackend } from '../../bridge/BackendContext';
import type { StartupItem, StartupListing } from '../../bridge/records';
import { ResultsBar } from '../../components/ResultsBar';
import { errorMessage } from '../../format/format';
import { StartupRow } from './StartupRow';
import { runningCount, withEnabled } from './startupRules';

export function StartupItemsScreen() {
  const backend = useBackend();
  const [listing, setListing] = useState<StartupListing | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [pending, setPending] = useState<ReadonlySet<string>>(() => new Set());
  // The item last switched, known by what survives its move: its name and where it starts from.
  const [switched, setSwitched] = useState<{ name: string; source: string } | null>(null);
  const live = useRef(true);
  // Listings may come back out of order: only the one asked for last is shown,
  // and waiting for an older one waits for that newest one too.
  const asked = useRef(0);
  const newest = useRef<Promise<void>>(Promise.resolve());

  const load = useCallback((): Promise<void> => {
    const seq = ++asked.current;
    const isNewest = () => live.current && seq === asked.current;
    const done: Promise<void> = backend
      .listStartupItems()
      .then(
        (result) => {
          if (isNewest()) setListing(result);
        },
        (failure) => {
          if (isNewest()) setError(errorMessage(failure));
        },
      )
      .then(() => (seq === asked.current ? undefined : newest.current));
    newest.current = done;
    return done;
  }, [backend]);

  useEffect(() => {
    live.current = true;
    void load();
    return () => {
      live.current = false;
    };
  }, [load]);

  const mark = (id: string, on: boolean) =>
    setPending((ids) => {
      const next = new Set(ids);
      if (on) next.add(id);
      else next.delete(id);
      return next;
    });

  const switchItem = async (item: StartupItem, enabled: boolean) => {
    mark(item.id, true);
    setSwitched({ name: item.name, source: item.source });
    setError(null);
    try {
      await backend.setStartupEnabled(item.id, enabled);
    } catch (failure) {
      if (live.current) setError(errorMessage(failure));
      mark(item.id, false);
      return;
    }
    setListing((current) => current && { ...current, items: withEnabled(current.items, item.id, enabled) });
    await load();
    mark(item.id, false);
  };

  if (!listing) {
    return (
      <div className="startup-screen">
        <ResultsBar title="Startup Items" />
        {error !== null ? (
          <div className="empty-state" role="alert">
            {error}
          </div>
        ) : (
          <div className="empty-state">Checking what starts at login…</div>
        )}
      </div>
    );
  }

  return (
    <div className="startup-screen">
      <ResultsBar title="Startup Items">
        <span className="selected-note">
          <b>{runningCount(listing.items)}</b> running at login
        </span>
      </ResultsBar>
      <p className="dup-summary tool-summary">
        Turning something off here does not delete it. Dustwick moves it aside and can put it straight back whenever you
        want.
      </p>
      {error !== null && (
        <p className="warn-note tool-warning" role="alert">
          {error}
        </p>
      )}
      {listing.items.length === 0 ? (
        <div className="empty-state">Nothing is set to launch at login.</div>
      ) : (
        <div className="startup-list">
          {listing.items.map((item) => (
            <StartupRow
              key={item.id}
              item={item}
              pending={pending.has(item.id)}
              onSwitch={(enabled) => void switchItem(item, enabled)}
              takeFocus={switched !== null && switched.name === item.name && switched.source === item.source}
            />
          ))}
        </div>
      )}
    </div>
  );
}
