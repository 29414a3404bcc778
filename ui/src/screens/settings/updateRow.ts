// The update row's states and what each one shows, as pure rules.

export type UpdateState =
  | { kind: 'idle' }
  | { kind: 'checking' }
  | { kind: 'available'; version: string; notes: string }
  | { kind: 'current' }
  | { kind: 'downloading'; percent: number }
  | { kind: 'ready' }
  | { kind: 'error'; message: string };

export interface UpdateRowView {
  title: string;
  description: string;
  button: {
    label: string;
    kind: 'primary' | 'secondary';
    disabled: boolean;
    /** The primary button installs (or opens the download page); the secondary one checks. */
    action: 'check' | 'install';
  };
}

const CHECK_TITLE = 'Check now';
const CHECK_TEXT = 'Look for a newer version straight away.';
const check = (disabled = false, label = 'Check now') =>
  ({ label, kind: 'secondary', disabled, action: 'check' }) as const;

/**
 * `inPlace` is whether this copy can install an update itself; until the
 * answer has arrived (null) the row shows what it shows when it can.
 */
export function updateRowView(state: UpdateState, inPlace: boolean | null): UpdateRowView {
  switch (state.kind) {
    case 'idle':
      return { title: CHECK_TITLE, description: CHECK_TEXT, button: check() };
    case 'checking':
      return { title: CHECK_TITLE, description: CHECK_TEXT, button: check(true, 'Checking…') };
    case 'available': {
      const fromPackage = inPlace === false;
      return {
        title: `Version ${state.version} is available`,
        description: fromPackage
          ? 'This copy was installed from a package, so it updates from the download page rather than from here.'
          : state.notes || 'Choose Update to download and install it.',
        button: { label: fromPackage ? 'Open download page' : 'Update', kind: 'primary', disabled: false, action: 'install' },
      };
    }
    case 'current':
      return { title: 'You are up to date', description: 'No newer version is available.', button: check() };
    case 'downloading':
      return {
        title: `Downloading… ${state.percent}%`,
        description: 'Dustwick will restart once it has installed.',
        button: check(true),
      };
    case 'ready':
      return { title: 'Installed', description: 'Restarting into the new version.', button: check() };
    case 'error':
      return { title: 'Could not check for updates', description: state.message, button: check() };
  }
}
