import { useBackend } from '../../bridge/BackendContext';
import { ScanLauncher } from '../../components/ScanLauncher';
import type { ScanSlot } from '../../frame/scanSlot';
import type { PickFolder } from '../../frame/useFolderPicker';
import { useDropNote, type FolderDropProps } from '../../frame/folderDrop';

interface DuplicateLauncherProps extends FolderDropProps {
  slot: ScanSlot;
  pickFolder: PickFolder;
  /** The frame's start procedure; it ignores an empty folder and a busy slot. */
  onStart: (root: string | null) => void;
  onCancel: () => void;
}

export function DuplicateLauncher({ slot, pickFolder, onStart, onCancel, dragOver, onDragState }: DuplicateLauncherProps) {
  const drop = useDropNote();
  const droppable = useBackend().folderDropsArrive;
  const running = slot.kind === 'dup';

  // A dialog closed without a choice starts nothing.
  const choose = () => {
    pickFolder().then(onStart, () => {});
  };

  return (
    <ScanLauncher
      title="Duplicate Finder"
      icon="duplicates"
      description={
        <>
          {/* Only where a drop can tell the page which folder it was does the card offer one. */}
          Find <b>duplicate files</b> in a folder. {droppable ? 'Drop one here or choose it below.' : 'Choose one below.'}
        </>
      }
      progress={running ? 'indeterminate' : null}
      statusLine={running ? slot.label : ''}
      actionLabel="Choose folder…"
      onAction={choose}
      onCancel={onCancel}
      droppable={droppable}
      dragOver={dragOver}
      onDragState={onDragState}
      onDrop={drop.onDrop}
      note={drop.note}
    />
  );
}
