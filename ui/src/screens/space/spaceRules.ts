// The Space Map's rules, kept apart from drawing: what a selection cleans and adds up to, the
// rows of the folder on show, and what a tile's tooltip says.

import type { SpaceFolder, SpaceNode } from '../../bridge/records';
import { countOf, formatBytes } from '../../format/format';
import { childPath, childrenOf, hasPath, nodeBytes, nodeFiles, nodeName } from './spaceTree';

/** Selected paths with their sizes; a path stays selected while the user goes up and down the map. */
export type SpaceSelection = ReadonlyMap<string, number>;

export function toggleEntry(selection: SpaceSelection, path: string, bytes: number): SpaceSelection {
  const next = new Map(selection);
  if (next.has(path)) next.delete(path);
  else next.set(path, bytes);
  return next;
}

const inside = (path: string, folder: string, separator: string) =>
  path.startsWith(folder.endsWith(separator) ? folder : folder + separator);

/**
 * What a clean is given: the selected paths in order, less those inside another selected folder,
 * which goes with it (they would be counted twice, and fail once it is gone).
 */
export function cleanPaths(selection: SpaceSelection, separator: string): string[] {
  const sorted = [...selection.keys()].sort();
  const kept: string[] = [];
  for (const path of sorted) {
    if (!kept.some((folder) => inside(path, folder, separator))) kept.push(path);
  }
  return kept;
}

export function selectedBytes(selection: SpaceSelection, separator: string): number {
  return cleanPaths(selection, separator).reduce((sum, path) => sum + (selection.get(path) ?? 0), 0);
}

/** A share of a folder as people read it: whole percents, one decimal below 10 %, and "<0.1%" for a sliver. */
export function shareText(bytes: number, of: number): string {
  if (of <= 0 || bytes <= 0) return '0%';
  const percent = (bytes / of) * 100;
  if (percent < 0.05) return '<0.1%';
  return percent < 10 ? `${percent.toFixed(1)}%` : `${Math.round(percent)}%`;
}

export interface SpaceRow {
  key: string;
  node: SpaceNode;
  name: string;
  /** Null for the folded smaller items, which stand for nothing that can be selected. */
  path: string | null;
  bytes: number;
  files: number;
  /** Of the folder on show, 0 to 1. */
  share: number;
}

/** The folder on show's children as the list shows them, in the back end's order (largest first). */
export function rowsOf(folder: SpaceFolder, folderPath: string, separator: string): SpaceRow[] {
  const total = nodeBytes(folder);
  return (childrenOf(folder) ?? []).map((node, i) => {
    const path = hasPath(node) ? childPath(folderPath, node[1] as string, separator) : null;
    return {
      key: path ?? `smaller-${i}`,
      node,
      name: nodeName(node),
      path,
      bytes: nodeBytes(node),
      files: nodeFiles(node),
      share: total > 0 ? nodeBytes(node) / total : 0,
    };
  });
}

/** The tooltip's lines: what it is, how big, its share of the folder it lies in, and the files below. */
export function tooltipLines(name: string, path: string | null, node: SpaceNode, parentBytes: number): string[] {
  return [
    path ?? name,
    formatBytes(nodeBytes(node)),
    `${shareText(nodeBytes(node), parentBytes)} of its folder`,
    countOf(nodeFiles(node), 'file', 'files'),
  ];
}

/** The line under the bar: what was mapped, and the folders that could not be read. */
export function mapSummary(report: { root: string; totalBytes: number; fileCount: number; folderCount: number; unreadableFolders: number }): string {
  const unread = report.unreadableFolders > 0 ? ` ${countOf(report.unreadableFolders, 'folder', 'folders')} could not be read.` : '';
  return `${formatBytes(report.totalBytes)} in ${countOf(report.fileCount, 'file', 'files')} and ${countOf(report.folderCount, 'folder', 'folders')} under ${report.root}.${unread}`;
}
