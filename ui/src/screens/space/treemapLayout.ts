// Where each node of the folder on show lies on the map: a squarified treemap (d3-hierarchy),
// folders framed with a label band when they have room for one. Pure: sizes in, boxes out.

import { hierarchy, treemap, treemapSquarify, type HierarchyRectangularNode } from 'd3-hierarchy';
import type { SpaceFolder, SpaceNode } from '../../bridge/records';
import { childrenOf, nodeBytes } from './spaceTree';

export type MapNode = HierarchyRectangularNode<SpaceNode>;

/** Height of a folder's label band, and the frame on its other sides, in CSS px. */
export const LABEL_PX = 16;
export const FRAME_PX = 2;
/** A folder smaller than this on either side is drawn without frame or label: its files fill it. */
const FRAMED_MIN_PX = 24;
const LABELLED_MIN_W = 48;
const LABELLED_MIN_H = LABEL_PX + 12;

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
 * A folder's own share is its bytes less its children's (its entries' own blocks), so every
 * child's area is its share of the folder's bytes. A size list that adds up to more than the
 * folder (it should not) is taken as it adds up.
 */
function ownBytes(n: SpaceNode): number {
  const children = childrenOf(n);
  if (!children) return nodeBytes(n);
  const below = children.reduce((s, c) => s + nodeBytes(c), 0);
  return Math.max(0, nodeBytes(n) - below);
}

export function layoutMap(folder: SpaceFolder, width: number, height: number): MapLayout {
  const root = hierarchy<SpaceNode>(folder, (n) => childrenOf(n) ?? undefined).sum(ownBytes);
  const laid = treemap<SpaceNode>()
    .size([Math.max(0, width), Math.max(0, height)])
    .tile(treemapSquarify)
    .paddingTop(top)
    .paddingLeft(frame)
    .paddingRight(frame)
    .paddingBottom(frame)(root);
  return { root: laid, nodes: laid.descendants(), width, height };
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
