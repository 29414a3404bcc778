import { useBackend } from '../../bridge/BackendContext';
import { FolderLauncher, type FolderLauncherProps } from '../folderReport/FolderLauncher';

export function DuplicateLauncher({ slot, pickFolder, onStart, ...card }: FolderLauncherProps) {
  const droppable = useBackend().folderDropsArrive;

  // A dialog closed without a choice starts nothing.
  const choose = () => {
    pickFolder().then(onStart, () => {});
  };

  return (
    <FolderLauncher
      {...card}
      title="Duplicate Finder"
      icon="duplicates"
      description={
        <>
          {/* Only where a drop can tell the page which folder it was does the card offer one. */}
          Find <b>duplicate files</b> in a folder. {droppable ? 'Drop one here or choose it below.' : 'Choose one below.'}
        </>
      }
      status={slot.kind === 'dup' ? slot.label : null}
      onChoose={choose}
    />
  );
}
