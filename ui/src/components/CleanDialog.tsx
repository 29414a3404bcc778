import { useEffect, useId, useRef, useState } from 'react';
import type { CleanMode } from '../bridge/records';
import { countOf, formatBytes } from '../format/format';

interface CleanDialogProps {
  bytes: number;
  count: number;
  defaultMode?: CleanMode;
  title?: string;
  subtitle?: string;
  hideModeChoice?: boolean;
  onConfirm: (mode: CleanMode) => void;
  onCancel: () => void;
}

const MODES: { mode: CleanMode; title: string; text: string }[] = [
  {
    mode: 'trash',
    title: 'Move to Trash or Recycle Bin (recommended)',
    text: 'Recoverable until you empty the Trash or Recycle Bin. Space is freed once emptied.',
  },
  {
    mode: 'permanent',
    title: 'Delete permanently',
    text: 'Frees space immediately. This cannot be undone.',
  },
];

/** The confirmation shown before anything is removed. */
export function CleanDialog(props: CleanDialogProps) {
  const { hideModeChoice = false, onCancel } = props;
  const [mode, setMode] = useState<CleanMode>(props.defaultMode ?? 'trash');
  const titleId = useId();
  const dialogRef = useRef<HTMLDivElement>(null);
  const cancelRef = useRef(onCancel);
  cancelRef.current = onCancel;

  // Keyboard users land inside the dialog, and Escape is the same as Cancel.
  useEffect(() => {
    dialogRef.current?.querySelector<HTMLButtonElement>('button')?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') cancelRef.current();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, []);

  const confirm = hideModeChoice
    ? { label: 'Continue', kind: 'btn-primary' }
    : mode === 'permanent'
      ? { label: 'Delete permanently', kind: 'btn-danger' }
      : { label: 'Move to Trash or Recycle Bin', kind: 'btn-primary' };

  return (
    <div className="modal-backdrop" onClick={onCancel}>
      <div
        ref={dialogRef}
        className="modal"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        onClick={(e) => e.stopPropagation()}
      >
        <h2 id={titleId} className="modal-title">
          {props.title ?? `Clean ${formatBytes(props.bytes)}?`}
        </h2>
        <p className="modal-subtitle">
          {props.subtitle ?? `${countOf(props.count, 'item', 'items')} selected. Choose what happens to them:`}
        </p>
        {!hideModeChoice && (
          <div className="mode-options">
            {MODES.map((m) => (
              <button
                key={m.mode}
                type="button"
                className={m.mode === mode ? 'mode-option chosen' : 'mode-option'}
                aria-pressed={m.mode === mode}
                onClick={() => setMode(m.mode)}
              >
                <span className="mode-mark" aria-hidden="true" />
                <span className="mode-option-text">
                  <b>{m.title}</b> <span>{m.text}</span>
                </span>
              </button>
            ))}
          </div>
        )}
        <div className="modal-buttons">
          <button type="button" className="btn btn-secondary" onClick={onCancel}>
            Cancel
          </button>
          <button type="button" className={`btn ${confirm.kind}`} onClick={() => props.onConfirm(mode)}>
            {confirm.label}
          </button>
        </div>
      </div>
    </div>
  );
}
