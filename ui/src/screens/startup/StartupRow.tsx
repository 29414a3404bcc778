import { useEffect, useRef } from 'react';
import type { StartupItem } from '../../bridge/records';
import { Toggle } from '../../components/Toggle';
import { secondLine } from './startupRules';

interface StartupRowProps {
  item: StartupItem;
  pending: boolean;
  onSwitch: (enabled: boolean) => void;
  /** Set on the row of the item last switched: its switch takes the focus back if it was lost. */
  takeFocus?: boolean;
}

export function StartupRow({ item, pending, onSwitch, takeFocus = false }: StartupRowProps) {
  const line = secondLine(item);
  const switchRef = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    // A switched item comes back under a new id, as a row drawn anew: the focus its old row had
    // fell to the page, and goes back to the switch the user pressed.
    if (takeFocus && document.activeElement === document.body) switchRef.current?.focus();
  }, [takeFocus]);
  return (
    <div className="startup-row">
      <div className="startup-main">
        <span className="startup-name">{item.name}</span>
        <span className="startup-command" title={line}>
          {line}
        </span>
      </div>
      <span className="startup-source">{item.source}</span>
      {item.protected ? (
        // A protected item can still be off (another tool switched it off): say so, or the
        // list would claim it starts at login.
        <span className="tag" title={item.enabled ? 'Managed by the system' : 'Managed by the system; switched off, it does not start at login'}>
          {item.enabled ? 'System' : 'System, off'}
        </span>
      ) : (
        <Toggle
          ref={switchRef}
          on={item.enabled}
          onChange={onSwitch}
          busy={pending}
          label={item.enabled ? `Disable ${item.name}` : `Enable ${item.name}`}
        />
      )}
    </div>
  );
}
