// "Remove Dustwick": undo what the program changed on this machine before the
// user removes it, after a confirmation. The keyboard's focus follows the flow:
// back to "Remove" when the confirmation is cancelled, and onto the status line
// (a live region, so the result is also heard) once it is given.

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
  const removeRef = useRef<HTMLButtonElement>(null);
  const statusRef = useRef<HTMLParagraphElement>(null);
  const working = state === 'working';
  useEffect(() => {
    if (working) statusRef.current?.focus();
  }, [working]);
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
        <button ref={removeRef} type="button" className="btn btn-secondary" disabled={working} onClick={() => setState('confirm')}>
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
            <button
              type="button"
              className="btn btn-ghost"
              onClick={() => {
                setState(null);
                removeRef.current?.focus();
              }}
            >
              Cancel
            </button>
          </div>
        </div>
      )}
      {/* One element from "working" to the result: it keeps the focus, and its new text is heard. */}
      {(working || (state !== null && typeof state === 'object')) && (
        <p ref={statusRef} tabIndex={-1} role="status" className={working ? 'removal-working' : 'warn-note removal-note'}>
          {working ? 'Putting things back…' : (state as { result: string }).result}
        </p>
      )}
    </SettingsGroup>
  );
}
