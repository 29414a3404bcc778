// The settings record as switches and drop-downs, saved at every change; the
// update row, the help page, and the undo-everything flow before removal.

import { useEffect, useState } from 'react';
import { useBackend } from '../../bridge/BackendContext';
import { useHostSystem } from '../../bridge/HostSystemContext';
import type { Settings } from '../../bridge/records';
import { ResultsBar } from '../../components/ResultsBar';
import { Toggle } from '../../components/Toggle';
import { errorMessage, formatBytes } from '../../format/format';
import { binName } from '../../format/systemWords';
import { RemoveSection } from './RemoveSection';
import { ChoiceList, SettingRow, SettingsGroup } from './SettingRow';
import {
  choicesWith,
  INTERVAL_CHOICES,
  intervalLabel,
  modeChoices,
  THRESHOLD_CHOICES,
  thresholdLabel,
} from './settingsChoices';
import { UpdateRow } from './UpdateRow';
import { useSettingsRecord } from './useSettingsRecord';

interface SettingsScreenProps {
  /** Told of every record saved, so the rest of the page follows at once. */
  onSaved?: (settings: Settings) => void;
}

export function SettingsScreen({ onSaved }: SettingsScreenProps) {
  const backend = useBackend();
  const bin = binName(useHostSystem());
  const { settings, saved, change } = useSettingsRecord(backend, onSaved);
  const [supportAddress, setSupportAddress] = useState('');
  const [helpFailure, setHelpFailure] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    backend.supportAddress().then(
      (address) => live && setSupportAddress(address),
      () => {
        // Without an address the help row simply does not offer one.
      },
    );
    return () => {
      live = false;
    };
  }, [backend]);

  if (!settings) {
    return (
      <div className="settings-screen">
        <ResultsBar title="Settings" />
        <div className="empty-state">Loading settings…</div>
      </div>
    );
  }

  const switchRow = (title: string, description: string, key: BooleanSetting, label = title) => (
    <SettingRow title={title} description={description}>
      <Toggle on={settings[key]} onChange={(on) => change(key, on)} label={label} />
    </SettingRow>
  );
  const openHelp = () => {
    setHelpFailure(null);
    backend.openSitePage('/help').catch((failure) => setHelpFailure(errorMessage(failure)));
  };
  const address = supportAddress.trim();

  return (
    <div className="settings-screen">
      <ResultsBar title="Settings">
        {/* There from the start, so a screen reader hears "Saved" when it appears. */}
        <span className="selected-note" aria-live="polite">
          {saved && <b>Saved</b>}
        </span>
      </ResultsBar>

      <SettingsGroup heading="Scheduled Scans">
        {switchRow(
          'Run scheduled scans',
          "Dustwick runs a scan in the background and tells you when there's enough to be worth clearing. It never deletes anything on its own.",
          'scheduleEnabled',
          'Scheduled scans',
        )}
        {settings.scheduleEnabled && (
          <>
            <SettingRow title="How often">
              <ChoiceList
                label="How often"
                value={String(settings.intervalHours)}
                choices={choicesWith(INTERVAL_CHOICES, String(settings.intervalHours), intervalLabel)}
                onChoose={(value) => change('intervalHours', Number(value))}
              />
            </SettingRow>
            <SettingRow title="Only tell me above" description={`Currently ${formatBytes(settings.thresholdBytes)}`}>
              <ChoiceList
                label="Only tell me above"
                value={String(settings.thresholdBytes)}
                choices={choicesWith(THRESHOLD_CHOICES, String(settings.thresholdBytes), thresholdLabel)}
                onChoose={(value) => change('thresholdBytes', Number(value))}
              />
            </SettingRow>
          </>
        )}
      </SettingsGroup>

      <SettingsGroup heading="Behaviour">
        {/* The login item and the tray belong to the desktop program; a browser tab served by
            dustwick-web has neither, so it says so instead of offering switches that do nothing. */}
        {backend.desktopProgram ? (
          <>
            {switchRow('Open at login', 'Start quietly in the system tray when you log in.', 'launchAtLogin')}
            {switchRow(
              'Keep running when the window closes',
              'Closing the window hides it to the system tray instead of quitting.',
              'minimiseToTray',
            )}
          </>
        ) : (
          <p className="setting-note desktop-only-note">
            Opening at login and running on in the system tray are settings of the Dustwick desktop window. This
            page is shown by a browser, so they do not apply here.
          </p>
        )}
        <SettingRow title="Default when cleaning" description="You can still change this each time you clean.">
          <ChoiceList
            label="Default when cleaning"
            value={settings.defaultCleanMode}
            choices={choicesWith(modeChoices(bin), settings.defaultCleanMode, (stored) => stored)}
            onChoose={(value) => change('defaultCleanMode', value)}
          />
        </SettingRow>
      </SettingsGroup>

      <SettingsGroup heading="Privacy">
        {switchRow(
          'Send anonymous usage statistics',
          'Helps us see which tools people actually use. It never includes file names, paths or contents, and carries no identifier that could link sessions back to you. Turning this off stops it immediately.',
          'telemetryEnabled',
        )}
      </SettingsGroup>

      <SettingsGroup heading="Updates">
        {switchRow(
          'Check for updates automatically',
          'Dustwick asks our server whether a newer version exists when it starts. That request tells us the version you are running and your platform, and nothing else. Updates are never installed without you choosing to.',
          'autoCheckUpdates',
        )}
        <UpdateRow backend={backend} />
      </SettingsGroup>

      <SettingsGroup heading="Help">
        <SettingRow
          title="Answers and troubleshooting"
          description={
            <>
              Common questions about each tool, what gets cleaned and what never does.
              {/* The address is a build setting; without one the description stops here. */}
              {address !== '' && (
                <>
                  {' '}
                  If the answer is not there, write to us at <span className="selectable">{address}</span>.
                </>
              )}
            </>
          }
        >
          <button type="button" className="btn btn-secondary" onClick={openHelp}>
            Open help
          </button>
        </SettingRow>
        {helpFailure !== null && (
          <p className="warn-note setting-note" role="alert">
            {helpFailure}
          </p>
        )}
      </SettingsGroup>

      <RemoveSection backend={backend} bin={bin} />

      <p className="settings-footnote">
        Dustwick scans this device locally. File names, paths and contents are never uploaded.
      </p>
    </div>
  );
}

type BooleanSetting = {
  [K in keyof Settings]: Settings[K] extends boolean ? K : never;
}[keyof Settings];
