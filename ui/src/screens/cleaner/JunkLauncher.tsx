import { ScanLauncher } from '../../components/ScanLauncher';
import type { ScanSlot } from '../../frame/scanSlot';

interface JunkLauncherProps {
  slot: ScanSlot;
  onStart: () => void;
  onCancel: () => void;
}

export function JunkLauncher({ slot, onStart, onCancel }: JunkLauncherProps) {
  const running = slot.kind === 'junk';
  return (
    <ScanLauncher
      title="Disk Cleaner"
      icon="cleaner"
      description={
        <>
          See how much <b>hidden clutter</b> is taking up space on this device.
        </>
      }
      progress={running ? slot.percent : null}
      statusLine={running ? slot.path : ''}
      actionLabel="Scan this device"
      onAction={onStart}
      onCancel={onCancel}
    />
  );
}
