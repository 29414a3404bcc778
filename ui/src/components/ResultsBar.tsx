import type { ReactNode } from 'react';
import { formatBytes } from '../format/format';

/**
 * The header of every tool screen: its title (the screen's one level-one heading, which takes the
 * focus when the screen is shown), a spacer, then the screen's controls.
 */
export function ResultsBar({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <div className="results-bar">
      <h1 tabIndex={-1}>{title}</h1>
      <div className="spacer" />
      {children}
    </div>
  );
}

export function SelectedNote({ bytes }: { bytes: number }) {
  return (
    <span className="selected-note">
      Selected: <b>{formatBytes(bytes)}</b>
    </span>
  );
}

/** Follows the "clean-progress" counts; empty while the total is 0. */
export function CleanProgressBar({ done, total }: { done: number; total: number }) {
  const share = total > 0 ? Math.min(100, (done / total) * 100) : 0;
  return (
    <div
      className="clean-progress"
      role="progressbar"
      aria-label="Cleaning"
      aria-valuemin={0}
      aria-valuemax={total}
      aria-valuenow={done}
    >
      <div className="clean-progress-track">
        <div className="clean-progress-fill" style={{ width: `${share}%` }} />
      </div>
    </div>
  );
}
