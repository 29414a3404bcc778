import { useBackend } from '../../bridge/BackendContext';

/**
 * The launchers' "Choose folder…": the default scan root is asked first and offered in the
 * dialog; a dialog closed without a choice starts on that root. Without the default root the
 * action ends there: no dialog, no message.
 */
export function useDefaultRootChoice(pickFolder: (start: string) => Promise<string | null>, onStart: (folder: string) => void) {
  const backend = useBackend();
  return () => {
    backend.defaultScanRoot().then(
      (root) =>
        pickFolder(root).then(
          (chosen) => onStart(chosen ?? root),
          () => {},
        ),
      () => {},
    );
  };
}
