// Reading the space map's packed nodes: what each one is, its name and size, the path it stands
// for, and the kinds files are coloured by.

import type { HostSystem, SpaceFile, SpaceFolder, SpaceKind, SpaceMark, SpaceNode } from '../../bridge/records';
import { countOf } from '../../format/format';

export const FOLDER = 0;
export const FILE = 1;
export const SMALLER = 2;

export const isFolder = (n: SpaceNode): n is SpaceFolder => n[0] === FOLDER;
export const isFile = (n: SpaceNode): n is SpaceFile => n[0] === FILE;

export function nodeBytes(n: SpaceNode): number {
  return n[2];
}

/** Files below a node: a file counts as one. */
export function nodeFiles(n: SpaceNode): number {
  return n[0] === FILE ? 1 : n[3];
}

export function nodeName(n: SpaceNode): string {
  return n[0] === SMALLER ? countOf(n[1], 'smaller item', 'smaller items') : n[1];
}

export function nodeMark(n: SpaceNode): SpaceMark {
  if (n[0] === FOLDER) return n[6];
  if (n[0] === FILE) return n[4];
  return 0;
}

/** A folder's children as sent; none when the node budget cut them off (or it is no folder). */
export function childrenOf(n: SpaceNode): SpaceNode[] | null {
  return n[0] === FOLDER ? n[5] : null;
}

/** Only a file or a folder stands for something on disk that can be selected and cleaned. */
export function hasPath(n: SpaceNode): boolean {
  return n[0] !== SMALLER;
}

export function separatorOf(system: HostSystem | null): string {
  return system === 'windows' ? '\\' : '/';
}

/** A child's full path: a root such as "/" or "C:\" already ends with the separator. */
export function childPath(folder: string, name: string, separator: string): string {
  return folder.endsWith(separator) ? folder + name : folder + separator + name;
}

export interface FileKind {
  kind: SpaceKind;
  name: string;
  colour: string;
}

/** The tile colours, one per kind, in the order the back end numbers them; the legend lists them so. */
export const FILE_KINDS: readonly FileKind[] = [
  { kind: 0, name: 'Video', colour: '#3e8fd0' },
  { kind: 1, name: 'Pictures', colour: '#54a84b' },
  { kind: 2, name: 'Music', colour: '#a46fd6' },
  { kind: 3, name: 'Archives and disk images', colour: '#b8892a' },
  { kind: 4, name: 'Documents', colour: '#3fa5a0' },
  { kind: 5, name: 'Programs and libraries', colour: '#c8688a' },
  { kind: 6, name: 'Other', colour: '#7c879c' },
];

export function kindColour(kind: number): string {
  return (FILE_KINDS[kind] ?? FILE_KINDS[6]).colour;
}

/** What the overlay draws instead of a tile's kind: something Dustwick can clean. */
export const MARKS = [
  { mark: 1 as const, name: 'Junk Dustwick can clean', colour: '#f2c14e' },
  { mark: 2 as const, name: 'Extra copy of a duplicate', colour: '#f08a75' },
];

export function markColour(mark: SpaceMark): string | null {
  return MARKS.find((m) => m.mark === mark)?.colour ?? null;
}

/** Folders shown as blocks: one cut by the node budget, and the frame of a folder drawn whole. */
export const FOLDER_COLOUR = '#2b3b5e';
export const SMALLER_COLOUR = '#3a4356';
/** Text drawn on a tile's colour. */
export const TILE_INK = '#0b1220';
