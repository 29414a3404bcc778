import type { InstalledApp } from '../../bridge/records';
import { formatBytes } from '../../format/format';
import { appMeta, appTotal } from './appRules';

interface AppRowProps {
  app: InstalledApp;
  leftoversOpen: boolean;
  /** While a removal by cleaning runs, no other removal can start. */
  removeDisabled: boolean;
  onToggleLeftovers: () => void;
  onRemove: () => void;
}

export function AppRow({ app, leftoversOpen, removeDisabled, onToggleLeftovers, onRemove }: AppRowProps) {
  const leftovers = formatBytes(app.leftoverBytes);
  return (
    <div className="app-row">
      <div className="app-head">
        <div className="app-main">
          <span className="app-name">{app.name}</span>
          <span className="app-meta">{appMeta(app)}</span>
        </div>
        <div className="app-size-col">
          <span className="app-size">{formatBytes(appTotal(app))}</span>
          {app.leftoverBytes > 0 && (
            <button type="button" className="link-button" aria-expanded={leftoversOpen} onClick={onToggleLeftovers}>
              {leftoversOpen ? `Hide ${leftovers} of leftovers` : `Show ${leftovers} of leftovers`}
            </button>
          )}
        </div>
        {app.removable ? (
          <button
            type="button"
            className="btn btn-secondary"
            aria-label={`Remove ${app.name}`}
            disabled={removeDisabled}
            onClick={onRemove}
          >
            Remove
          </button>
        ) : (
          <span className="tag" title="Part of the operating system">
            Protected
          </span>
        )}
      </div>
      {leftoversOpen && (
        <div className="app-leftovers">
          {app.leftovers.map((leftover) => (
            <div key={leftover.path} className="entry-row" title={leftover.path}>
              <span className="entry-name">{leftover.path}</span>
              <span className="entry-size">{formatBytes(leftover.bytes)}</span>
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
