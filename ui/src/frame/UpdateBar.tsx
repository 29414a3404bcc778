interface UpdateBarProps {
  version: string;
  onSeeWhatIsNew: () => void;
  onDismiss: () => void;
}

export function UpdateBar({ version, onSeeWhatIsNew, onDismiss }: UpdateBarProps) {
  return (
    <div className="update-bar" role="status">
      <span>
        Version <b>{version}</b> of Dustwick is available.
      </span>
      <button type="button" className="btn btn-primary btn-small" onClick={onSeeWhatIsNew}>
        See what is new
      </button>
      {/* Named by the words it shows, as speech control needs; what it does is its description. */}
      <button type="button" className="btn btn-ghost btn-small" title="Dismiss until next launch" onClick={onDismiss}>
        Not now
      </button>
    </div>
  );
}
