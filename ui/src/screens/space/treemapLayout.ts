// Where each node of the folder on show lies on the map: a squarified treemap (d3-hierarchy),
// folders framed with a label band when they have room for one. Pure: sizes in, boxes out.

import { hierarchy, treemap, treemapSquarify, type HierarchyNode, type HierarchyRectangularNode } from 'd3-hierarchy';
import type { SpaceFolder, SpaceNode, SpaceSmaller } from '../../bridge/records';
import { childrenOf, nodeBytes, nodeFiles, SMALLER } from './spaceTree';

export type MapNode = HierarchyRectangularNode<SpaceNode>;

/** Height of a folder's label band, and the frame on its other sides, in CSS px. */
export const LABEL_PX = 16;
export const FRAME_PX = 2;
/** A folder smaller than this on either side is drawn without frame or label: its files fill it. */
const FRAMED_MIN_PX = 24;
const LABELLED_MIN_W = 48;
const LABELLED_MIN_H = LABEL_PX + 12;
/**
 * Below this many square px a node is not worth a tile of its own: a folder's children that
 * small are drawn as one "smaller items" tile, as the back end folds what it does not send. A
 * folder smaller than the second figure is drawn whole, without what is inside it. A map of
 * 50,000 nodes is mostly such slivers; laying each out would cost the time of a frame many times.
 */
export const MIN_TILE_PX2 = 16;
const MIN_OPENED_PX2 = 256;

export interface MapLayout {
  root: MapNode;
  /** Every node, parents before their children. */
  nodes: MapNode[];
  width: number;
  height: number;
}

const w = (n: MapNode) => n.x1 - n.x0;
const h = (n: MapNode) => n.y1 - n.y0;

/** The folder on show fills the map unframed; a nested folder has a frame, and a label band when it fits. */
export function isFramed(n: MapNode): boolean {
  return n.depth > 0 && n.children !== undefined && w(n) >= FRAMED_MIN_PX && h(n) >= FRAMED_MIN_PX;
}

export function isLabelled(n: MapNode): boolean {
  return n.depth > 0 && w(n) >= LABELLED_MIN_W && h(n) >= LABELLED_MIN_H;
}

const frame = (n: MapNode) => (isFramed(n) ? FRAME_PX : 0);
const top = (n: MapNode) => (isFramed(n) ? (isLabelled(n) ? LABEL_PX : FRAME_PX) : 0);

/** The part of a folder's box its children are laid out in. */
export function contentBox(n: MapNode): { x0: number; y0: number; x1: number; y1: number } {
  const f = frame(n);
  return { x0: n.x0 + f, y0: n.y0 + top(n), x1: n.x1 - f, y1: n.y1 - f };
}

/**
 * Each node's value is its bytes, so a folder's own blocks (its bytes beyond its children's) stay
 * an empty corner of it; a size list that adds up to more than the folder (it should not) is
 * taken as it adds up. A folder drawn whole is a leaf of its full size.
 */
function sizeFrom(n: HierarchyNode<SpaceNode>) {
  const below = n.children ? n.children.reduce((sum, c) => sum + (c.value ?? 0), 0) : 0;
  (n as { value?: number }).value = Math.max(nodeBytes(n.data), below);
}

/**
 * The children a folder is laid out with, at `perByte` square px a byte: those big enough to
 * see, then one smaller-items node for the rest (the back end's own among them). None for a
 * folder too small to show inside.
 */
function shownChildren(n: SpaceNode, perByte: number, isRoot: boolean): SpaceNode[] | undefined {
  const children = childrenOf(n);
  if (!children || children.length === 0) return undefined;
  if (!isRoot && nodeBytes(n) * perByte < MIN_OPENED_PX2) return undefined;
  const shown: SpaceNode[] = [];
  let count = 0;
  let bytes = 0;
  let files = 0;
  for (const c of children) {
    if (c[0] !== SMALLER && nodeBytes(c) * perByte >= MIN_TILE_PX2) {
      shown.push(c);
      continue;
    }
    count += c[0] === SMALLER ? c[1] : 1;
    bytes += nodeBytes(c);
    files += nodeFiles(c);
  }
  if (count > 0) shown.push([SMALLER, count, bytes, files] satisfies SpaceSmaller);
  return shown;
}

export function layoutMap(folder: SpaceFolder, width: number, height: number): MapLayout {
  const w = Math.max(0, width);
  const h = Math.max(0, height);
  const perByte = nodeBytes(folder) > 0 ? (w * h) / nodeBytes(folder) : 0;
  const root = hierarchy<SpaceNode>(folder, (n) => shownChildren(n, perByte, n === folder)).eachAfter(sizeFrom);
  const laid = treemap<SpaceNode>()
    .size([w, h])
    .tile(treemapSquarify)
    .paddingTop(top)
    .paddingLeft(frame)
    .paddingRight(frame)
    .paddingBottom(frame)(root);
  return { root: laid, nodes: laid.descendants(), width, height };
}

/** The node at a path below the folder on show, by the names on the way; null when it is not laid out. */
export function nodeByNames(layout: MapLayout, names: readonly string[]): MapNode | null {
  let at: MapNode | undefined = layout.root;
  for (const name of names) {
    at = at.children?.find((c) => c.data[0] !== SMALLER && c.data[1] === name);
    if (!at) return null;
  }
  return at;
}

/** The names from below the folder on show down to a node; null for a smaller-items tile. */
export function namesOf(n: MapNode): string[] | null {
  const names: string[] = [];
  for (let a: MapNode | null = n; a && a.depth > 0; a = a.parent) {
    if (a.data[0] === SMALLER) return null;
    names.unshift(a.data[1]);
  }
  return names;
}

/** The deepest node whose box holds the point; the folder on show when no child does. */
export function nodeAt(layout: MapLayout, x: number, y: number): MapNode | null {
  const inside = (n: MapNode) => x >= n.x0 && x < n.x1 && y >= n.y0 && y < n.y1;
  let at: MapNode | null = inside(layout.root) ? layout.root : null;
  while (at?.children) {
    const next: MapNode | undefined = at.children.find(inside);
    if (!next) break;
    at = next;
  }
  return at;
}
