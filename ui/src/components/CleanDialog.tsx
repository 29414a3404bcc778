import { useId, useState } from 'react';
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
        <div className="mode-options">
          {modes(bin).map((m) => (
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
    </Modal>
  );
}
