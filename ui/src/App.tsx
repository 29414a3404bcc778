// The frame: sidebar, content area and update bar; which screen is on show;
// the scan slot and the reports; the hand-over to the cleaning summary; and
// the answers to events that start outside the page.

import { Fragment, useCallback, useEffect, useRef, useState } from 'react';
import { useBackend } from './bridge/BackendContext';
import type { CleanMode, CleanResult, Settings } from './bridge/records';
import { CleaningComplete } from './components/CleaningComplete';
import { HomeScreen } from './frame/HomeScreen';
import { Sidebar } from './frame/Sidebar';
import type { ScreenId, ToolId } from './frame/tools';
import { UpdateBar } from './frame/UpdateBar';
import { useAutoUpdateChecks } from './frame/useAutoUpdateChecks';
import { useCleanRuns, type CleanOrigin } from './frame/useCleanRuns';
import { useScanSlot } from './frame/useScanSlot';
import { AppUninstallerScreen } from './screens/apps/AppUninstallerScreen';
import { JunkLauncher } from './screens/cleaner/JunkLauncher';
import { JunkResults } from './screens/cleaner/JunkResults';
import { DuplicatesScreen } from './screens/duplicates/DuplicatesScreen';
import { LargeFilesScreen } from './screens/large/LargeFilesScreen';
import { SettingsScreen } from './screens/settings/SettingsScreen';
import { StartupItemsScreen } from './screens/startup/StartupItemsScreen';

interface Completion {
  result: CleanResult;
  mode: CleanMode;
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
  const { slot, startJunkScan, startDuplicateScan, startLargeScan } = scans;

  useEffect(() => {
    backend.getSettings().then(setSettings, () => {
      // Without settings the frame goes on with the defaults.
    });
  }, [backend]);

  useEffect(() => {
    const offTray = backend.onAppEvent('tray-scan-requested', () => startJunkScan());
    const offScheduled = backend.onAppEvent('scheduled-scan', () => show('cleaner'));
    const offDrop = backend.onFolderDrop((path) => {
      if (screenRef.current === 'large') startLargeScan(path);
      else startDuplicateScan(path);
    });
    return () => {
      offTray();
      offScheduled();
      offDrop();
    };
  }, [backend, show, startJunkScan, startDuplicateScan, startLargeScan]);

  // The window takes dropped folders as a whole; without this the view would
  // open a dropped file as a page of its own.
  useEffect(() => {
    const keep = (e: DragEvent) => e.preventDefault();
    window.addEventListener('dragover', keep);
    window.addEventListener('drop', keep);
    return () => {
      window.removeEventListener('dragover', keep);
      window.removeEventListener('drop', keep);
    };
  }, []);

  useAutoUpdateChecks(backend, settings?.autoCheckUpdates === true, setAvailableVersion);

  const cancelScan = useCallback(() => {
    backend.cancelScan().catch(() => {});
  }, [backend]);

  // The report a clean was started from is dropped once the clean succeeds,
  // wherever the user has gone meanwhile; a newer report that replaced it
  // meanwhile (a scan from the tray) stays.
  const { setJunkReport, setDupReport, setLargeReport } = scans;
  const cleanSucceeded = useCallback(
    (origin: CleanOrigin, cleaned: unknown, result: CleanResult, mode: CleanMode) => {
      setCompletion({ result, mode });
      const dropIfCleaned = <R,>(report: R | null) => (report === cleaned ? null : report);
      if (origin === 'cleaner') setJunkReport(dropIfCleaned);
      if (origin === 'duplicates') setDupReport(dropIfCleaned);
      if (origin === 'large') setLargeReport(dropIfCleaned);
    },
    [setJunkReport, setDupReport, setLargeReport],
  );
  const { cleanProgress, startClean } = useCleanRuns(backend, cleanSucceeded);

  const mode = defaultCleanMode(settings);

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
        return <DuplicatesScreen />;
      case 'large':
        return <LargeFilesScreen />;
      case 'apps':
        return <AppUninstallerScreen />;
      case 'startup':
        return <StartupItemsScreen />;
      case 'settings':
        return <SettingsScreen />;
    }
  }

  return (
    <div className="frame">
      <Sidebar screen={screen} onHome={() => show('home')} onTool={enter} />
      <main className="content">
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
    </div>
  );
}
