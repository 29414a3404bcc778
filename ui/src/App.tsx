// The frame: sidebar, content area and update bar; which screen is on show;
// the scan slot and the reports; the hand-over to the cleaning summary; the
// answers to events that start outside the page; and what a screen reader is
// told meanwhile, and where the focus goes when the view changes.

import { Fragment, useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { useBackend } from './bridge/BackendContext';
import { HostSystemProvider } from './bridge/HostSystemContext';
import type { CleanMode, CleanResult, HostSystem, Settings } from './bridge/records';
import { AnnounceProvider, useAnnouncer, type Announce } from './components/Announcer';
import { CleaningComplete } from './components/CleaningComplete';
import { errorMessage } from './format/format';
import { binName } from './format/systemWords';
import { cleanFailed, cleanFinished } from './frame/announcements';
import { HomeScreen } from './frame/HomeScreen';
import { Sidebar } from './frame/Sidebar';
import type { ScreenId, ToolId } from './frame/tools';
import { UpdateBar } from './frame/UpdateBar';
import { useCleanAnnouncements, useScanAnnouncements } from './frame/useAnnouncements';
import { useAutoUpdateChecks } from './frame/useAutoUpdateChecks';
import { useCleanRuns, type CleanOrigin, type CleanRequest } from './frame/useCleanRuns';
import { useFolderPicker } from './frame/useFolderPicker';
import { useScanSlot } from './frame/useScanSlot';
import { useViewFocus } from './frame/useViewFocus';
import { AppUninstallerScreen } from './screens/apps/AppUninstallerScreen';
import { JunkLauncher } from './screens/cleaner/JunkLauncher';
import { JunkResults } from './screens/cleaner/JunkResults';
import { DuplicateLauncher } from './screens/duplicates/DuplicateLauncher';
import { DuplicateResults } from './screens/duplicates/DuplicateResults';
import { LargeFileResults } from './screens/large/LargeFileResults';
import { LargeLauncher } from './screens/large/LargeLauncher';
import { SettingsScreen } from './screens/settings/SettingsScreen';
import { SpaceLauncher } from './screens/space/SpaceLauncher';
import { SpaceMapResults } from './screens/space/SpaceMapResults';
import { useSpaceMap } from './screens/space/useSpaceMap';
import { StartupItemsScreen } from './screens/startup/StartupItemsScreen';

interface Completion {
  result: CleanResult;
  mode: CleanMode;
  /** The tool the clean was started from. */
  origin: CleanOrigin;
  /** How many entries the clean was given. */
  total: number;
}

/** The stored default, read as one of the two modes the clean command knows. */
function defaultCleanMode(settings: Settings | null): CleanMode {
  return settings?.defaultCleanMode === 'permanent' ? 'permanent' : 'trash';
}

export function App() {
  const backend = useBackend();
  const [screen, setScreenState] = useState<ScreenId>('home');
  // Event handlers act on the screen as it is when the event arrives.
  const screenRef = useRef<ScreenId>('home');
  const [completion, setCompletion] = useState<Completion | null>(null);
  const [availableVersion, setAvailableVersion] = useState<string | null>(null);
  const [settings, setSettings] = useState<Settings | null>(null);
  const [system, setSystem] = useState<HostSystem | null>(null);
  const [dragOver, setDragOver] = useState(false);
  const { announce, region } = useAnnouncer();
  const contentRef = useRef<HTMLElement>(null);

  const show = useCallback((next: ScreenId) => {
    screenRef.current = next;
    setScreenState(next);
  }, []);

  const enter = useCallback(
    (tool: ToolId) => {
      setCompletion(null);
      show(tool);
    },
    [show],
  );

  const scans = useScanSlot(backend, { enter });
  const { slot, startJunkScan, startDuplicateScan, startLargeScan, startSpaceScan } = scans;
  const space = useSpaceMap(backend);
  const { show: showMap, close: closeMap } = space;

  // The back end holds a map's whole tree: it is handed back as soon as the user leaves the Space
  // Map, and before a new map is made. A map that arrives once the user has gone is not kept.
  const startSpace = useCallback(
    (root: string | null) =>
      startSpaceScan(
        root,
        (report) => {
          if (screenRef.current === 'space') showMap(report);
          else backend.closeSpaceMap().catch(() => {});
        },
        closeMap,
      ),
    [startSpaceScan, showMap, closeMap, backend],
  );
  useEffect(() => {
    if (screen !== 'space') closeMap();
  }, [screen, closeMap]);
  const { pickFolder, chooser } = useFolderPicker(backend);

  useEffect(() => {
    backend.getSettings().then(setSettings, () => {
      // Without settings the frame goes on with the defaults.
    });
    backend.hostSystem().then(setSystem, () => {
      // Without an answer the words stay those that fit either system.
    });
  }, [backend]);

  useEffect(() => {
    const offTray = backend.onAppEvent('tray-scan-requested', () => startJunkScan());
    const offScheduled = backend.onAppEvent('scheduled-scan', () => show('cleaner'));
    const offDrop = backend.onFolderDrop((path) => {
      if (screenRef.current === 'large') startLargeScan(path);
      else if (screenRef.current === 'space') startSpace(path);
      else startDuplicateScan(path);
    });
    return () => {
      offTray();
      offScheduled();
      offDrop();
    };
  }, [backend, show, startJunkScan, startDuplicateScan, startLargeScan, startSpace]);

  // The window takes dropped folders as a whole; without this the view would
  // open a dropped file as a page of its own.
  useEffect(() => {
    const keep = (e: DragEvent) => e.preventDefault();
    const ended = (e: DragEvent) => {
      e.preventDefault();
      setDragOver(false);
    };
    window.addEventListener('dragover', keep);
    window.addEventListener('drop', ended);
    return () => {
      window.removeEventListener('dragover', keep);
      window.removeEventListener('drop', ended);
    };
  }, []);

  useAutoUpdateChecks(backend, settings?.autoCheckUpdates === true, setAvailableVersion);

  const cancelScan = useCallback(() => {
    backend.cancelScan().catch(() => {});
  }, [backend]);

  // The report a clean was started from is dropped once the clean has removed
  // anything (also when it was stopped part way), wherever the user has gone
  // meanwhile, since it lists what is gone; a newer report that replaced it
  // meanwhile (a scan from the tray) stays. A clean that removed nothing leaves
  // it as it was, to try again.
  const { setJunkReport, setDupReport, setLargeReport } = scans;
  const { refresh: refreshMap } = space;
  const cleanSucceeded = useCallback(
    (origin: CleanOrigin, cleaned: unknown, result: CleanResult, mode: CleanMode, total: number) => {
      setCompletion({ result, mode, origin, total });
      announce(cleanFinished(result, mode, binName(system)));
      if (result.deletedCount === 0) return;
      // The map stays: the back end took out what went, and the folders on show are asked again.
      if (origin === 'space') void refreshMap();
      const dropIfCleaned = <R,>(report: R | null) => (report === cleaned ? null : report);
      if (origin === 'cleaner') setJunkReport(dropIfCleaned);
      if (origin === 'duplicates') setDupReport(dropIfCleaned);
      if (origin === 'large') setLargeReport(dropIfCleaned);
    },
    [setJunkReport, setDupReport, setLargeReport, refreshMap, announce, system],
  );
  const { cleanProgress, startClean: runClean } = useCleanRuns(backend, cleanSucceeded);
  const startClean = (request: CleanRequest) =>
    runClean({
      ...request,
      onFailed: (failure) => {
        announce(cleanFailed(errorMessage(failure)));
        request.onFailed?.(failure);
      },
    });

  useScanAnnouncements(slot, { junk: scans.junkReport, dup: scans.dupReport, large: scans.largeReport, space: space.map?.report ?? null }, announce);
  useCleanAnnouncements(
    {
      cleaner: cleanProgress('cleaner'),
      duplicates: cleanProgress('duplicates'),
      large: cleanProgress('large'),
      space: cleanProgress('space'),
      apps: cleanProgress('apps'),
    },
    announce,
  );

  const mode = defaultCleanMode(settings);

  const resultsShown =
    slot.kind === 'none' &&
    ((screen === 'cleaner' && scans.junkReport !== null) ||
      (screen === 'duplicates' && scans.dupReport !== null) ||
      (screen === 'large' && scans.largeReport !== null) ||
      (screen === 'space' && space.map !== null));
  useViewFocus(contentRef, completion ? 'completion' : resultsShown ? `${screen} results` : screen);

  function currentScreen() {
    switch (screen) {
      case 'home':
        return <HomeScreen onOpen={show} />;
      case 'cleaner':
        return slot.kind === 'none' && scans.junkReport ? (
          <JunkResults
            report={scans.junkReport}
            defaultMode={mode}
            cleaning={cleanProgress('cleaner')}
            onClean={(paths, cleanMode) =>
              startClean({ origin: 'cleaner', report: scans.junkReport, paths, mode: cleanMode, scope: 'junk' })
            }
            onRescan={startJunkScan}
          />
        ) : (
          <JunkLauncher slot={slot} onStart={startJunkScan} onCancel={cancelScan} />
        );
      case 'duplicates':
        return slot.kind === 'none' && scans.dupReport ? (
          <DuplicateResults
            report={scans.dupReport}
            defaultMode={mode}
            cleaning={cleanProgress('duplicates')}
            onClean={(paths, cleanMode) =>
              startClean({ origin: 'duplicates', report: scans.dupReport, paths, mode: cleanMode, scope: 'duplicates' })
            }
            onDropReport={() => scans.setDupReport(null)}
          />
        ) : (
          <DuplicateLauncher
            slot={slot}
            pickFolder={pickFolder}
            onStart={startDuplicateScan}
            onCancel={cancelScan}
            dragOver={dragOver}
            onDragState={setDragOver}
          />
        );
      case 'large':
        return slot.kind === 'none' && scans.largeReport ? (
          <LargeFileResults
            report={scans.largeReport}
            defaultMode={mode}
            cleaning={cleanProgress('large')}
            onClean={(paths, cleanMode) =>
              startClean({ origin: 'large', report: scans.largeReport, paths, mode: cleanMode, scope: 'largeFiles' })
            }
            onDropReport={() => scans.setLargeReport(null)}
          />
        ) : (
          <LargeLauncher
            slot={slot}
            pickFolder={pickFolder}
            onStart={startLargeScan}
            onCancel={cancelScan}
            dragOver={dragOver}
            onDragState={setDragOver}
          />
        );
      case 'space':
        return slot.kind === 'none' && space.map ? (
          <SpaceMapResults
            map={space.map}
            defaultMode={mode}
            cleaning={cleanProgress('space')}
            onClean={(paths, cleanMode) =>
              startClean({ origin: 'space', report: space.map?.report, paths, mode: cleanMode, scope: 'spaceMap' })
            }
            onDropMap={closeMap}
            onGoInto={space.goInto}
            onGoUp={space.goUp}
          />
        ) : (
          <SpaceLauncher
            slot={slot}
            pickFolder={pickFolder}
            onStart={startSpace}
            onCancel={cancelScan}
            dragOver={dragOver}
            onDragState={setDragOver}
          />
        );
      case 'apps':
        return (
          <AppUninstallerScreen
            defaultMode={mode}
            cleaning={cleanProgress('apps')}
            onClean={(paths, cleanMode, onFailed) =>
              startClean({ origin: 'apps', report: null, paths, mode: cleanMode, scope: 'apps', onFailed })
            }
          />
        );
      case 'startup':
        return <StartupItemsScreen />;
      case 'settings':
        // What the screen saves, the frame follows at once: the default clean mode and the update checks.
        return <SettingsScreen onSaved={setSettings} />;
    }
  }

  return (
    <FrameContexts system={system} announce={announce}>
      <div className="frame">
        <Sidebar screen={screen} onHome={() => show('home')} onTool={enter} />
        <main className="content" ref={contentRef}>
          {availableVersion && (
            <UpdateBar
              version={availableVersion}
              onSeeWhatIsNew={() => show('settings')}
              onDismiss={() => setAvailableVersion(null)}
            />
          )}
          {completion ? (
            <CleaningComplete
              result={completion.result}
              mode={completion.mode}
              total={completion.total}
              back={
                completion.origin === 'space' && space.map && screen === 'space'
                  ? { label: 'Back to the map', onBack: () => setCompletion(null) }
                  : undefined
              }
              onHome={() => {
                setCompletion(null);
                show('home');
              }}
            />
          ) : (
            // Keyed by screen: leaving a screen discards what it held inside.
            <Fragment key={screen}>{currentScreen()}</Fragment>
          )}
        </main>
        {region}
        {chooser}
      </div>
    </FrameContexts>
  );
}

/** What every screen reaches without being handed it: the host system's words and the live region. */
function FrameContexts({ system, announce, children }: { system: HostSystem | null; announce: Announce; children: ReactNode }) {
  return (
    <HostSystemProvider value={system}>
      <AnnounceProvider value={announce}>{children}</AnnounceProvider>
    </HostSystemProvider>
  );
}
