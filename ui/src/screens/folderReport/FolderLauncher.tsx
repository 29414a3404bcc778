// The launcher card both folder tools start from: "Choose folder…", Stop
// while the tool's scan runs, and a folder dropped on the card where the
// window can tell which one it was. How a folder is chosen, and what the
// card says about the tool, is the tool's.

import type { ReactNode } from 'react';
import { useBackend } from '../../bridge/BackendContext';
import { ScanLauncher } from '../../components/ScanLauncher';
import { useDropNote, type FolderDropProps } from '../../frame/folderDrop';
import type { ScanSlot } from '../../frame/scanSlot';
import type { PickFolder } from '../../frame/useFolderPicker';

/** What the frame hands a folder tool's launcher. */
export interface FolderLauncherProps extends FolderDropProps {
  slot: ScanSlot;
  pickFolder: PickFolder;
  /** The frame's start procedure; it ignores an empty folder and a busy slot. */
  onStart: (root: string | null) => void;
  onCancel: () => void;
}

interface FolderLauncherCardProps extends FolderDropProps {
  title: string;
  /** Tool id whose icon the idle card shows. */
  icon: string;
  description: ReactNode;
  /** The tool's own scan's status line while it runs; null while it does not. */
  status: string | null;
  onChoose: () => void;
  onCancel: () => void;
}

export function FolderLauncher({ title, icon, description, status, onChoose, onCancel, dragOver, onDragState }: FolderLauncherCardProps) {
  const drop = useDropNote();
  const droppable = useBackend().folderDropsArrive;
  return (
    <ScanLauncher
      title={title}
      icon={icon}
      description={description}
      progress={status === null ? null : 'indeterminate'}
      statusLine={status ?? ''}
      actionLabel="Choose folder…"
      onAction={onChoose}
      onCancel={onCancel}
      droppable={droppable}
      dragOver={dragOver}
      onDragState={onDragState}
      onDrop={drop.onDrop}
      note={drop.note}
    />
  );
}
