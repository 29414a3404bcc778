import type { MouseEvent } from 'react';

export type CheckState = 'on' | 'off' | 'mixed';

interface CheckBoxProps {
  state: CheckState;
  onToggle: () => void;
  label: string;
}

const GLYPH: Record<CheckState, string> = { on: '✓', mixed: '−', off: '' };

/** A three-state box; its click stops here, so a box inside a clickable row does not also work the row. */
export function CheckBox({ state, onToggle, label }: CheckBoxProps) {
  const onClick = (e: MouseEvent) => {
    e.stopPropagation();
    onToggle();
  };
  return (
    <button
      type="button"
      role="checkbox"
      aria-checked={state === 'mixed' ? 'mixed' : state === 'on'}
      aria-label={label}
      className={state === 'off' ? 'check' : `check ${state}`}
      onClick={onClick}
    >
      {GLYPH[state]}
    </button>
  );
}
