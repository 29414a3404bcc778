// The page's own folder chooser, for a host without a folder dialog (a browser
// tab): it lists sub-folders through the shell, one folder at a time.

import { useCallback, useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import type { FolderListing } from '../bridge/records';
import { errorMessage, formatCount } from '../format/format';
import { Modal } from './Modal';

interface FolderChooserProps {
  /** The folder shown first. */
  start: string;
  list: (path: string) => Promise<FolderListing>;
  onChoose: (path: string) => void;
  onCancel: () => void;
}

/** A sub-folder's path: the listed folder's path and the name, one separator between. */
export function childPath(folder: string, name: string): string {
  return folder.endsWith('/') ? `${folder}${name}` : `${folder}/${name}`;
}

export function FolderChooser({ start, list, onChoose, onCancel }: FolderChooserProps) {
  const [listing, setListing] = useState<FolderListing | null>(null);
  const [typed, setTyped] = useState(start);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [active, setActive] = useState(-1);
  const titleId = useId();
  const listRef = useRef<HTMLDivElement>(null);
  // Only the newest request may change what is shown.
  const latest = useRef(0);

  const go = useCallback(
    (path: string, then?: (shown: FolderListing) => void) => {
      const ticket = ++latest.current;
      setBusy(true);
      list(path).then(
        (next) => {
          if (ticket !== latest.current) return;
          setBusy(false);
          setListing(next);
          setTyped(next.path);
          setError(null);
          // The highlight starts on the first folder that can be opened.
          setActive(next.folders.length > 0 ? Math.max(0, next.folders.findIndex((f) => f.openable)) : -1);
          then?.(next);
        },
        (failure) => {
          if (ticket !== latest.current) return;
          setBusy(false);
          setError(errorMessage(failure));
        },
      );
    },
    [list],
  );

  useEffect(() => {
    go(start);
    listRef.current?.focus();
  }, [go, start]);

  useEffect(() => {
    listRef.current?.querySelector('.folder-option.active')?.scrollIntoView?.({ block: 'nearest' });
  }, [active, listing]);

  const folders = listing?.folders ?? [];
  const open = (index: number) => {
    const folder = folders[index];
    if (listing && folder?.openable) go(childPath(listing.path, folder.name));
  };
  const up = () => {
    if (listing?.parent) go(listing.parent);
  };
  // A typed path that was not opened yet is checked first, then chosen.
  const choose = () => {
    if (listing && typed === listing.path) onChoose(listing.path);
    else go(typed, (shown) => onChoose(shown.path));
  };

  const onListKey = (e: KeyboardEvent) => {
    const last = folders.length - 1;
    const moves: Record<string, number> = {
      ArrowDown: Math.min(last, active + 1),
      ArrowUp: Math.max(0, active - 1),
      Home: 0,
      End: last,
      PageDown: Math.min(last, active + 10),
      PageUp: Math.max(0, active - 10),
    };
    if (e.key in moves && folders.length > 0) {
      e.preventDefault();
      setActive(moves[e.key]);
    } else if (e.key === 'Enter') {
      e.preventDefault();
      if (active >= 0) open(active);
      else choose();
    } else if (e.key === 'Backspace' || (e.key === 'ArrowUp' && e.altKey)) {
      e.preventDefault();
      up();
    }
  };

  return (
    <Modal labelledBy={titleId} className="folder-chooser" busy={busy} onCancel={onCancel}>
      <h2 id={titleId} className="modal-title">
        Choose a folder
      </h2>
      <div className="chooser-path-row">
        <button type="button" className="btn btn-secondary btn-small" onClick={up} disabled={!listing?.parent}>
          Up
        </button>
        <input
          className="chooser-path"
          aria-label="Folder path"
          spellCheck={false}
          value={typed}
          onChange={(e) => setTyped(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              go(typed);
            }
          }}
        />
      </div>
      {error && (
        <p className="warn-note chooser-error" role="alert">
          {error}
        </p>
      )}
      <div
        ref={listRef}
        className="chooser-list"
        role="listbox"
        aria-label="Folders"
        tabIndex={0}
        aria-activedescendant={active >= 0 ? `${titleId}-${active}` : undefined}
        onKeyDown={onListKey}
      >
        {listing && folders.length === 0 && <div className="chooser-empty">No folders in here.</div>}
        {folders.map((f, i) => (
          <div
            key={f.name}
            id={`${titleId}-${i}`}
            role="option"
            aria-selected={i === active}
            aria-disabled={!f.openable}
            className={['folder-option', i === active && 'active', !f.openable && 'unopenable'].filter(Boolean).join(' ')}
            title={f.openable ? undefined : 'Dustwick cannot open this folder'}
            onClick={() => {
              setActive(i);
              open(i);
            }}
          >
            <FolderGlyph />
            <span className="folder-option-name">{f.name}</span>
            {!f.openable && <span className="folder-option-note">can&apos;t open</span>}
          </div>
        ))}
        {listing?.truncated && (
          <div className="chooser-empty">Only the first {formatCount(folders.length)} folders are shown; type a path to go further.</div>
        )}
      </div>
      <div className="modal-buttons">
        <button type="button" className="btn btn-secondary" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className="btn btn-primary" onClick={choose} disabled={!listing && typed.trim() === ''}>
          Choose
        </button>
      </div>
    </Modal>
  );
}

function FolderGlyph() {
  return (
    <svg className="folder-glyph" width="16" height="16" viewBox="0 0 24 24" aria-hidden="true">
      <path
        d="M3 6.5A1.5 1.5 0 0 1 4.5 5h4.4l2 2.2h8.6A1.5 1.5 0 0 1 21 8.7v9.8a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 18.5z"
        fill="none"
        stroke="currentColor"
        strokeWidth="1.6"
        strokeLinejoin="round"
      />
    </svg>
  );
}
