// The installed applications with their sizes and leftovers, and the removal
// of one: by its own uninstaller when it has one, otherwise by cleaning its
// folder and leftovers (a clean the frame runs, so it outlives this screen).

import { useEffect, useMemo, useRef, useState } from 'react';
import { useBackend } from '../../bridge/BackendContext';
import { useHostSystem } from '../../bridge/HostSystemContext';
import type { AppsListing, CleanMode, InstalledApp } from '../../bridge/records';
import { CleanDialog } from '../../components/CleanDialog';
import { CleanProgressBar, ResultsBar } from '../../components/ResultsBar';
import { errorMessage } from '../../format/format';
import type { CleanProgress } from '../../frame/useCleanRuns';
import { AppRow } from './AppRow';
import { appsSummary, appTotal, removalPaths, removalSubtitle, sortApps, uninstallCommandOf, type AppOrder } from './appRules';

interface AppUninstallerScreenProps {
  defaultMode: CleanMode;
  /** This screen's running removal by cleaning, held by the frame; null when none runs. */
  cleaning: CleanProgress | null;
  /** Starts the clean of an application's paths; a failure comes back through `onFailed`. */
  onClean: (paths: string[], mode: CleanMode, onFailed: (failure: unknown) => void) => void;
}

const ORDERS: { order: AppOrder; label: string }[] = [
  { order: 'size', label: 'Biggest' },
  { order: 'unused', label: 'Least used' },
];

export function AppUninstallerScreen({ defaultMode, cleaning, onClean }: AppUninstallerScreenProps) {
  const backend = useBackend();
  const system = useHostSystem();
  const [listing, setListing] = useState<AppsListing | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [order, setOrder] = useState<AppOrder>('size');
  const [openId, setOpenId] = useState<string | null>(null);
  const [waiting, setWaiting] = useState<InstalledApp | null>(null);
  const screenRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let live = true;
    backend.listApps().then(
      (result) => live && setListing(result),
      (failure) => live && setError(errorMessage(failure)),
    );
    return () => {
      live = false;
    };
  }, [backend]);

  const apps = useMemo(() => (listing ? sortApps(listing.apps, order) : []), [listing, order]);

  // A failure replaces the list, and with it the button that had the focus: the focus goes to
  // the screen's title rather than to nowhere.
  useEffect(() => {
    if (error !== null && document.activeElement === document.body) screenRef.current?.querySelector<HTMLElement>('h1')?.focus();
  }, [error]);

  // Every state keeps the screen's title, the heading the focus and a screen reader land on.
  if (error !== null || !listing || !listing.supported) {
    return (
      <div className="apps-screen" ref={screenRef}>
        <ResultsBar title="App Uninstaller" />
        {error !== null ? (
          <div className="empty-state" role="alert">
            {error}
          </div>
        ) : (
          <div className="empty-state">{listing ? listing.note : 'Looking at your applications…'}</div>
        )}
      </div>
    );
  }

  const remove = (mode: CleanMode) => {
    const app = waiting;
    setWaiting(null);
    if (!app) return;
    const command = uninstallCommandOf(app);
    if (command) {
      // The uninstaller runs on its own; the list stays as it is until the screen is shown again.
      backend.runUninstaller(command).catch((failure) => setError(errorMessage(failure)));
      return;
    }
    onClean(removalPaths(app), mode, (failure) => setError(errorMessage(failure)));
  };

  return (
    <div className="apps-screen">
      <ResultsBar title="App Uninstaller">
        {cleaning ? (
          <CleanProgressBar done={cleaning.done} total={cleaning.total} />
        ) : (
          ORDERS.map(({ order: o, label }) => (
            <button
              key={o}
              type="button"
              className={o === order ? 'chip active' : 'chip'}
              aria-pressed={o === order}
              onClick={() => setOrder(o)}
            >
              {label}
            </button>
          ))
        )}
      </ResultsBar>
      <p className="dup-summary tool-summary">{appsSummary(listing.apps.length, system)}</p>
      {apps.length === 0 && (
        // Nothing listed: the note says what this system's listing leaves out, and why.
        <div className="empty-state">
          No applications were found.
          {listing.note !== '' && <div className="apps-note">{listing.note}</div>}
        </div>
      )}
      <div className="app-list">
        {apps.map((app) => (
          <AppRow
            key={app.id}
            app={app}
            leftoversOpen={openId === app.id}
            removeDisabled={cleaning !== null}
            onToggleLeftovers={() => setOpenId((open) => (open === app.id ? null : app.id))}
            onRemove={() => setWaiting(app)}
          />
        ))}
      </div>
      {waiting && (
        <CleanDialog
          title={`Remove ${waiting.name}?`}
          subtitle={removalSubtitle(waiting)}
          bytes={appTotal(waiting)}
          count={1 + waiting.leftovers.length}
          defaultMode={defaultMode}
          hideModeChoice={uninstallCommandOf(waiting) !== null}
          onConfirm={remove}
          onCancel={() => setWaiting(null)}
        />
      )}
    </div>
  );
}
