import { useBackend } from '../../bridge/BackendContext';
import { FolderLauncher, type FolderLauncherProps } from '../folderReport/FolderLauncher';

export function LargeLauncher({ slot, pickFolder, onStart, ...card }: FolderLauncherProps) {
  const backend = useBackend();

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
    <FolderLauncher
      {...card}
      title="Large & Old Files"
      icon="large"
      description={
        <>
          Find the <b>biggest files</b> you haven&apos;t opened in a while.
        </>
      }
      status={slot.kind === 'large' ? slot.label : null}
      onChoose={choose}
    />
  );
}
