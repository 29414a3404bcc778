import { useBackend } from '../../bridge/BackendContext';
import { FolderLauncher, type FolderLauncherProps } from '../folderReport/FolderLauncher';

export function SpaceLauncher({ slot, pickFolder, onStart, ...card }: FolderLauncherProps) {
  const backend = useBackend();

  // The default scan root is asked first; a dialog closed without a choice maps it.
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
    <FolderLauncher
      {...card}
      title="Space Map"
      icon="space"
      description={
        <>
          See <b>what takes up the space</b> in a folder, and clean from the map.
        </>
      }
      status={slot.kind === 'space' ? slot.label : null}
      onChoose={choose}
    />
  );
}
