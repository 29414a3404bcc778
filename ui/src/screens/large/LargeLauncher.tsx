import { FolderLauncher, type FolderLauncherProps } from '../folderReport/FolderLauncher';
import { useDefaultRootChoice } from '../folderReport/useDefaultRootChoice';

export function LargeLauncher({ slot, pickFolder, onStart, ...card }: FolderLauncherProps) {
  const choose = useDefaultRootChoice(pickFolder, onStart);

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
