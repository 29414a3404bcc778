interface ToggleProps {
  on: boolean;
  onChange: (on: boolean) => void;
  label: string;
  busy?: boolean;
}

export function Toggle({ on, onChange, label, busy = false }: ToggleProps) {
  const classes = ['toggle', on && 'on', busy && 'busy'].filter(Boolean).join(' ');
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      aria-label={label}
      className={classes}
      disabled={busy}
      onClick={() => onChange(!on)}
    >
      <span className="toggle-knob" />
    </button>
  );
}
