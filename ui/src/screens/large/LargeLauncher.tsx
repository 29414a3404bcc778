import { useBackend } from '../../bridge/BackendContext';
import { ScanLauncher } from '../../components/ScanLauncher';
import type { ScanSlot } from '../../frame/scanSlot';
import type { PickFolder } from '../../frame/useFolderPicker';
import { useDropNote, type FolderDropProps } from '../../frame/folderDrop';

interface LargeLauncherProps extends FolderDropProps {
  slot: ScanSlot;
  pickFolder: PickFolder;
  /** The frame's start procedure; it ignores an empty folder and a busy slot. */
  onStart: (root: string | null) => void;
  onCancel: () => void;
}

export function LargeLauncher({ slot, pickFolder, onStart, onCancel, dragOver, onDragState }: LargeLauncherProps) {
  const backend = useBackend();
  const drop = useDropNote();
  const running = slot.kind === 'large';

  // The default scan root is asked first; a dialog closed without a choice scans it.
  const choose = () => {
    backend.defaultScanRoot().then(
      (root) =>
        pickFolder(root).then(
          (chosen) => onStart(chosen ?? root),
          () => {},
        ),
      () => {
        // Without the default root the action ends here: no dialog, no message.
      },
    );
  };

  return (
    <ScanLauncher
      title="Large & Old Files"
      icon="large"
      description={
        <>
          Find the <b>biggest files</b> you haven&apos;t opened in a while.
        </>
      }
      progress={running ? 'indeterminate' : null}
      statusLine={running ? slot.label : ''}
      actionLabel="Choose folder…"
      onAction={choose}
      onCancel={onCancel}
      droppable={backend.folderDropsArrive}
      dragOver={dragOver}
      onDragState={onDragState}
      onDrop={drop.onDrop}
      note={drop.note}
    />
  );
}
