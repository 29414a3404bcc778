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
        <span className="tag" title="Managed by the system">
          System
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
