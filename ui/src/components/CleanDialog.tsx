import { useId, useRef, useState, type KeyboardEvent } from 'react';
import { useHostSystem } from '../bridge/HostSystemContext';
import type { CleanMode } from '../bridge/records';
import { countOf, formatBytes } from '../format/format';
import { binName } from '../format/systemWords';
import { Modal } from './Modal';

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

function modes(bin: string): { mode: CleanMode; title: string; text: string }[] {
  return [
    {
      mode: 'trash',
      title: `Move to ${bin} (recommended)`,
      text: `Recoverable until you empty the ${bin}. Space is freed once emptied.`,
    },
    {
      mode: 'permanent',
      title: 'Delete permanently',
      text: 'Frees space immediately. This cannot be undone.',
    },
  ];
}

/** The confirmation shown before anything is removed. */
export function CleanDialog(props: CleanDialogProps) {
  const { hideModeChoice = false, onCancel } = props;
  const [mode, setMode] = useState<CleanMode>(props.defaultMode ?? 'trash');
  const titleId = useId();
  const bin = binName(useHostSystem());
  const choices = modes(bin);
  const optionRefs = useRef<(HTMLButtonElement | null)[]>([]);

  // A radio group: one Tab stop, the arrow keys move the choice and the focus with it.
  const onOptionKey = (e: KeyboardEvent, at: number) => {
    const step = e.key === 'ArrowDown' || e.key === 'ArrowRight' ? 1 : e.key === 'ArrowUp' || e.key === 'ArrowLeft' ? -1 : 0;
    if (step === 0) return;
    e.preventDefault();
    const next = (at + step + choices.length) % choices.length;
    setMode(choices[next].mode);
    optionRefs.current[next]?.focus();
  };

  const confirm = hideModeChoice
    ? { label: 'Continue', kind: 'btn-primary' }
    : mode === 'permanent'
      ? { label: 'Delete permanently', kind: 'btn-danger' }
      : { label: `Move to ${bin}`, kind: 'btn-primary' };

  return (
    <Modal labelledBy={titleId} onCancel={onCancel}>
      <h2 id={titleId} className="modal-title">
        {props.title ?? `Clean ${formatBytes(props.bytes)}?`}
      </h2>
      <p className="modal-subtitle">
        {props.subtitle ?? `${countOf(props.count, 'item', 'items')} selected. Choose what happens to them:`}
      </p>
      {!hideModeChoice && (
        <div className="mode-options" role="radiogroup" aria-label="What happens to them">
          {choices.map((m, i) => (
            <button
              key={m.mode}
              ref={(el) => {
                optionRefs.current[i] = el;
              }}
              type="button"
              role="radio"
              className={m.mode === mode ? 'mode-option chosen' : 'mode-option'}
              aria-checked={m.mode === mode}
              tabIndex={m.mode === mode ? 0 : -1}
              onClick={() => setMode(m.mode)}
              onKeyDown={(e) => onOptionKey(e, i)}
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
    </Modal>
  );
}
