// The summary that fills the content area after a clean: what was freed, what could not be
// removed and why, or that the clean was stopped before its end.

import { Fragment, type ReactNode } from 'react';
import { useHostSystem } from '../bridge/HostSystemContext';
import type { CleanMode, CleanResult } from '../bridge/records';
import { formatBytes } from '../format/format';
import { binName } from '../format/systemWords';
import { cleanOutcome, failureLine, spaceFigures, stoppedLine, type FigureIcon } from './cleanOutcome';

interface CleaningCompleteProps {
  result: CleanResult;
  mode: CleanMode;
  /** How many entries the clean was given; said when it was stopped. */
  total?: number;
  onHome: () => void;
  /** A way back to what the clean came from, for a tool whose view outlives its clean (the Space Map). */
  back?: { label: string; onBack: () => void };
}

function Badge() {
  return (
    <svg width="110" height="110" viewBox="0 0 110 110" aria-hidden="true">
      <circle cx="55" cy="55" r="50" fill="none" stroke="#1e2b47" strokeWidth="7" />
      <circle cx="55" cy="55" r="50" fill="none" stroke="#5AAA50" strokeWidth="7" />
      <path d="M36 56L49 69L74 43" fill="none" stroke="#6EC463" strokeWidth="7" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}

const FIGURE_ICONS: Record<FigureIcon, ReactNode> = {
  photos: (
    <>
      <rect x="3" y="5" width="18" height="14" rx="2" />
      <circle cx="8.5" cy="10" r="1.6" />
      <path d="M3.5 17.5l5.5-5 4 3.5 3-2.5 4.5 4" />
    </>
  ),
  video: (
    <>
      <rect x="4" y="3" width="16" height="18" rx="1.5" />
      <path d="M8 3v18M16 3v18M4 7.5h4M4 12h4M4 16.5h4M16 7.5h4M16 12h4M16 16.5h4" />
    </>
  ),
  songs: (
    <>
      <path d="M9 17V5l11-2v12" />
      <circle cx="6.5" cy="17.5" r="2.5" />
      <circle cx="17.5" cy="15.5" r="2.5" />
    </>
  ),
  apps: (
    <>
      <rect x="4" y="4" width="7" height="7" rx="1.5" />
      <rect x="13" y="4" width="7" height="7" rx="1.5" />
      <rect x="4" y="13" width="7" height="7" rx="1.5" />
      <rect x="13" y="13" width="7" height="7" rx="1.5" />
    </>
  ),
};

function Figure({ icon, text }: { icon: FigureIcon; text: string }) {
  return (
    <div className="equivalent">
      <svg width="30" height="30" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
        {FIGURE_ICONS[icon]}
      </svg>
      <b>{text}</b>
    </div>
  );
}

export function CleaningComplete({ result, mode, total, onHome, back }: CleaningCompleteProps) {
  const bin = binName(useHostSystem());
  const outcome = cleanOutcome(result);
  const failures = failureLine(result, mode, bin);
  const home = (
    <div className="complete-buttons">
      {back && (
        <button type="button" className="btn btn-secondary" onClick={back.onBack}>
          {back.label}
        </button>
      )}
      <button type="button" className="btn btn-primary" onClick={onHome}>
        Back to all tools
      </button>
    </div>
  );

  // Nothing was removed: no tick and no freed space, only what went wrong.
  if (outcome === 'failed') {
    return (
      <div className="complete failed">
        <h1 tabIndex={-1}>Nothing was removed</h1>
        <p className="warn-note">{failures}</p>
        {home}
      </div>
    );
  }

  const size = formatBytes(result.freedBytes);
  const removed = result.deletedCount > 0;
  const figures = spaceFigures(result.freedBytes);
  return (
    <div className={outcome === 'stopped' ? 'complete stopped' : 'complete'}>
      <div className="complete-headline">
        <h1 tabIndex={-1}>{outcome === 'stopped' ? 'Cleaning stopped' : 'Cleaning complete'}</h1>
        {outcome === 'complete' && <Badge />}
        {(removed || outcome === 'complete') && (
          <h2>
            {mode === 'trash' ? (
              <>
                You've sent <b>{size}</b> to the {bin}
              </>
            ) : (
              <>
                You've freed <b>{size}</b> of space
              </>
            )}
          </h2>
        )}
      </div>
      {outcome === 'stopped' && <p className="complete-note">{stoppedLine(result, total ?? result.deletedCount + result.failedCount)}</p>}
      {mode === 'trash' && removed && <p className="complete-note">Space is reclaimed once you empty the {bin}.</p>}
      {failures && <p className="warn-note">{failures}</p>}
      {figures.length > 0 && (
        <div className="equivalents">
          <div className="equivalents-caption">That's roughly space for:</div>
          <div className="equivalents-row">
            {figures.map(([icon, text], i) => (
              <Fragment key={icon}>
                {i > 0 && <span className="equivalents-or">or</span>}
                <Figure icon={icon} text={text} />
              </Fragment>
            ))}
          </div>
        </div>
      )}
      {home}
    </div>
  );
}
