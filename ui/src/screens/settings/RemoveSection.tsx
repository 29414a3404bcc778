// "Remove Dustwick": undo what the program changed on this machine before the
// user removes it, after a confirmation.

import { useEffect, useRef, useState } from 'react';
import type { Backend } from '../../bridge/backend';
import { errorMessage } from '../../format/format';
import { SettingRow, SettingsGroup } from './SettingRow';
import { failedRemovalText, removalResultText } from './removalText';

type RemovalState = null | 'confirm' | 'working' | { result: string };

/** `bin` names where cleaned items went ("Trash", "Recycle Bin"). */
export function RemoveSection({ backend, bin }: { backend: Backend; bin: string }) {
  const [state, setState] = useState<RemovalState>(null);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const remove = async () => {
    setState('working');
    let result: string;
    try {
      result = removalResultText(await backend.prepareUninstall());
    } catch (failure) {
      result = failedRemovalText(errorMessage(failure));
    }
    if (live.current) setState({ result });
  };

  return (
    <SettingsGroup heading="Remove Dustwick">
      <SettingRow
        title="Undo everything and uninstall"
        description={`Puts back every startup item Dustwick disabled, stops it opening at login and deletes its settings. Then it tells you how to remove the app itself. Your files are untouched: anything already in the ${bin} stays there.`}
      >
        <button type="button" className="btn btn-secondary" disabled={state === 'working'} onClick={() => setState('confirm')}>
          Remove
        </button>
      </SettingRow>
      {state === 'confirm' && (
        <div className="warn-note removal-note">
          <p>
            This cannot be undone from inside the app, though nothing it does is destructive: your login items come back
            on, and you can always install Dustwick again.
          </p>
          <div className="removal-buttons">
            <button type="button" className="btn btn-danger" onClick={() => void remove()}>
              Yes, remove it
            </button>
            <button type="button" className="btn btn-ghost" onClick={() => setState(null)}>
              Cancel
            </button>
          </div>
        </div>
      )}
      {state === 'working' && <p className="removal-working">Putting things back…</p>}
      {state !== null && typeof state === 'object' && (
        <p className="warn-note removal-note" aria-live="polite">
          {state.result}
        </p>
      )}
    </SettingsGroup>
  );
}
