import { FolderLauncher, type FolderLauncherProps } from '../folderReport/FolderLauncher';
import { useDefaultRootChoice } from '../folderReport/useDefaultRootChoice';

export function SpaceLauncher({ slot, pickFolder, onStart, ...card }: FolderLauncherProps) {
  const choose = useDefaultRootChoice(pickFolder, onStart);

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
