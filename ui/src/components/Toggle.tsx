import type { Ref } from 'react';

interface ToggleProps {
  on: boolean;
  onChange: (on: boolean) => void;
  label: string;
  busy?: boolean;
  ref?: Ref<HTMLButtonElement>;
}

/**
 * An on/off switch. While busy it takes no clicks and says it is unavailable, yet keeps the
 * focus: a switch pressed from the keyboard is still where the user is when its work is done.
 */
export function Toggle({ on, onChange, label, busy = false, ref }: ToggleProps) {
  const classes = ['toggle', on && 'on', busy && 'busy'].filter(Boolean).join(' ');
  return (
    <button
      ref={ref}
      type="button"
      role="switch"
      aria-checked={on}
      aria-label={label}
      aria-disabled={busy || undefined}
      className={classes}
      onClick={() => {
        if (!busy) onChange(!on);
      }}
    >
      <span className="toggle-knob" />
    </button>
  );
}
