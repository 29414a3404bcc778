import type { DragEvent, ReactNode } from 'react';
import { ProgressRing } from './ProgressRing';
import { ToolIcon } from './ToolIcon';

export type LauncherProgress = null | number | 'indeterminate';

interface ScanLauncherProps {
  title: string;
  /** Tool id whose icon the idle orb shows. */
  icon: string;
  description: ReactNode;
  /** null while idle; a whole percent or "indeterminate" while a scan runs. */
  progress: LauncherProgress;
  statusLine: string;
  actionLabel: string;
  onAction: () => void;
  onCancel: () => void;
  /** The card takes a dropped folder: a dashed border, and a highlight while one is dragged over it. */
  droppable?: boolean;
  /** Told of a drop on the card, also on one that takes none (to say why nothing happens). */
  onDrop?: () => void;
  dragOver?: boolean;
  onDragState?: (over: boolean) => void;
  /** A short warning under the button, when there is one. */
  note?: ReactNode;
}

export function ScanLauncher(props: ScanLauncherProps) {
  const { progress, droppable = false, dragOver = false } = props;
  const running = progress !== null;

  // The dropped folder itself arrives through the window-level drop; the card
  // only shows that it would take it.
  const dragHandlers = droppable
    ? {
        onDragOver: (e: DragEvent) => {
          e.preventDefault();
          props.onDragState?.(true);
        },
        onDragLeave: (e: DragEvent) => {
          // Moving onto one of the card's own parts is no leaving.
          if (e.relatedTarget instanceof Node && e.currentTarget.contains(e.relatedTarget)) return;
          props.onDragState?.(false);
        },
      }
    : {};
  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    if (droppable) props.onDragState?.(false);
    props.onDrop?.();
  };

  const classes = ['tool-card', droppable && 'droppable', droppable && dragOver && 'drag-over'].filter(Boolean).join(' ');

  return (
    <div className="launcher">
      <section className={classes} aria-label={props.title} {...dragHandlers} onDrop={props.onDrop ? onDrop : undefined}>
        <h1 className="tool-card-title" tabIndex={-1}>
          {props.title}
        </h1>
        <div className="orb" {...(running ? progressRole(props.title, progress) : {})}>
          {running ? (
            <>
              <ProgressRing percent={progress === 'indeterminate' ? null : progress} />
              {typeof progress === 'number' && <span className="orb-percent">{progress}%</span>}
            </>
          ) : (
            <ToolIcon tool={props.icon} size={52} />
          )}
        </div>
        <div className="launcher-text">
          {running ? <div className="scan-path">{props.statusLine}</div> : props.description}
        </div>
        {running ? (
          <button type="button" className="btn btn-secondary" onClick={props.onCancel}>
            Stop
          </button>
        ) : (
          <button type="button" className="btn btn-primary" onClick={props.onAction}>
            {props.actionLabel}
          </button>
        )}
        {props.note && <p className="warn-note launcher-note">{props.note}</p>}
      </section>
    </div>
  );
}

/** While a scan runs the orb is its progress bar: a percent when one is known, else only busy. */
function progressRole(title: string, progress: number | 'indeterminate') {
  return {
    role: 'progressbar',
    'aria-label': `${title} scan`,
    'aria-valuemin': 0,
    'aria-valuemax': 100,
    'aria-valuenow': typeof progress === 'number' ? progress : undefined,
  };
}
