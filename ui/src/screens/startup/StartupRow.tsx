import type { StartupItem } from '../../bridge/records';
import { Toggle } from '../../components/Toggle';
import { secondLine } from './startupRules';

interface StartupRowProps {
  item: StartupItem;
  pending: boolean;
  onSwitch: (enabled: boolean) => void;
}

export function StartupRow({ item, pending, onSwitch }: StartupRowProps) {
  const line = secondLine(item);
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
          on={item.enabled}
          onChange={onSwitch}
          busy={pending}
          label={item.enabled ? `Disable ${item.name}` : `Enable ${item.name}`}
        />
      )}
    </div>
  );
}
