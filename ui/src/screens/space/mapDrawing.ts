// Drawing a laid-out map on a canvas: frames and labels of nested folders, one tile per file
// coloured by kind (or, with the overlay on, by what Dustwick can clean), and on a second canvas
// above it the selection and the tile under the pointer or the focus, which change far more often.

import type { SpaceNode } from '../../bridge/records';
import { formatBytes } from '../../format/format';
import { FOLDER_COLOUR, isFile, isFolder, kindColour, markColour, nodeMark, nodeName, SMALLER_COLOUR, TILE_INK } from './spaceTree';
import { isFramed, isLabelled, LABEL_PX, type MapLayout, type MapNode } from './treemapLayout';

const FRAME_FILLS = ['#1e2b47', '#24345a', '#2b3d66'];
const LABEL_INK = '#e5e7eb';
const BACKGROUND = '#121b2d';
/** Drawn over what the overlay does not mark, so the marked tiles stand out. */
const DIMMED_ALPHA = 0.3;
const FONT = '600 11px Inter, -apple-system, BlinkMacSystemFont, Segoe UI, Roboto, sans-serif';

export interface DrawOptions {
  overlay: boolean;
  /** Device pixels per CSS pixel. */
  scale: number;
}

/** A leaf's fill: its kind, or with the overlay on, the colour of its mark. */
function leafFill(node: SpaceNode, overlay: boolean): string {
  if (overlay) {
    const marked = markColour(nodeMark(node));
    if (marked) return marked;
  }
  if (isFile(node)) return kindColour(node[3]);
  return isFolder(node) ? FOLDER_COLOUR : SMALLER_COLOUR;
}

function fitText(ctx: CanvasRenderingContext2D, text: string, width: number): string | null {
  if (width < 12) return null;
  const full = ctx.measureText(text).width;
  if (full <= width) return text;
  // A first guess in proportion to the room, then a step or two: a search by halves measured
  // each of a big map's labels six or seven times, most of a folder's redraw.
  const fits = (k: number) => ctx.measureText(`${text.slice(0, k)}…`).width <= width;
  let n = Math.min(text.length - 1, Math.floor((text.length * width) / full));
  while (n > 0 && !fits(n)) n -= 1;
  while (n + 1 < text.length && fits(n + 1)) n += 1;
  return n === 0 ? null : `${text.slice(0, n)}…`;
}

export function drawMap(ctx: CanvasRenderingContext2D, layout: MapLayout, { overlay, scale }: DrawOptions) {
  ctx.setTransform(scale, 0, 0, scale, 0, 0);
  ctx.globalAlpha = 1;
  ctx.fillStyle = BACKGROUND;
  ctx.fillRect(0, 0, layout.width, layout.height);

  // Frames first, parents before children; then every leaf, batched by colour (leaves never
  // overlap one another, and each lies inside the frames above it).
  const frames: MapNode[] = [];
  const leaves = new Map<string, MapNode[]>();
  const dimmed = new Map<string, MapNode[]>();
  for (const n of layout.nodes) {
    if (n.depth === 0 || n.x1 - n.x0 < 0.5 || n.y1 - n.y0 < 0.5) continue;
    if (n.children) {
      if (isFramed(n)) frames.push(n);
      continue;
    }
    const fill = leafFill(n.data, overlay);
    const into = overlay && nodeMark(n.data) === 0 ? dimmed : leaves;
    const list = into.get(fill);
    if (list) list.push(n);
    else into.set(fill, [n]);
  }

  for (const f of frames) {
    ctx.fillStyle = overlay && nodeMark(f.data) !== 0 ? markColour(nodeMark(f.data))! : FRAME_FILLS[(f.depth - 1) % FRAME_FILLS.length];
    ctx.fillRect(f.x0, f.y0, f.x1 - f.x0, f.y1 - f.y0);
  }
  const fillAll = (groups: Map<string, MapNode[]>, alpha: number) => {
    ctx.globalAlpha = alpha;
    for (const [fill, nodes] of groups) {
      ctx.fillStyle = fill;
      ctx.beginPath();
      for (const n of nodes) {
        const w = n.x1 - n.x0;
        const h = n.y1 - n.y0;
        // A hairline gap between tiles big enough to show one.
        const gap = w > 3 && h > 3 ? 0.5 : 0;
        ctx.rect(n.x0 + gap, n.y0 + gap, w - 2 * gap, h - 2 * gap);
      }
      ctx.fill();
    }
  };
  fillAll(dimmed, DIMMED_ALPHA);
  fillAll(leaves, 1);
  ctx.globalAlpha = 1;

  // Labels: each framed folder's name and size on its band; a big leaf's name on itself.
  ctx.font = FONT;
  ctx.textBaseline = 'middle';
  for (const n of layout.nodes) {
    if (n.depth === 0 || !isLabelled(n)) continue;
    const framed = n.children !== undefined;
    if (!framed && n.y1 - n.y0 < LABEL_PX + 2) continue;
    const text = fitText(ctx, `${nodeName(n.data)}  ${formatBytes(n.data[2])}`, n.x1 - n.x0 - 8);
    if (!text) continue;
    // Dark ink on the light fills (a file's kind, a mark), light ink on the dark ones.
    const light = (overlay && nodeMark(n.data) !== 0) || (!overlay && isFile(n.data));
    ctx.fillStyle = light ? TILE_INK : LABEL_INK;
    ctx.fillText(text, n.x0 + 4, n.y0 + LABEL_PX / 2 + 1);
  }
}

/** The selection and the tile under the pointer or the focus, drawn over the map. */
export function drawMarks(ctx: CanvasRenderingContext2D, layout: MapLayout, selected: readonly MapNode[], hovered: MapNode | null, scale: number) {
  ctx.setTransform(scale, 0, 0, scale, 0, 0);
  ctx.clearRect(0, 0, layout.width, layout.height);
  ctx.lineWidth = 2;
  for (const n of selected) {
    ctx.fillStyle = 'rgba(110, 196, 99, 0.35)';
    ctx.fillRect(n.x0, n.y0, n.x1 - n.x0, n.y1 - n.y0);
    ctx.strokeStyle = '#6ec463';
    ctx.strokeRect(n.x0 + 1, n.y0 + 1, Math.max(0, n.x1 - n.x0 - 2), Math.max(0, n.y1 - n.y0 - 2));
  }
  if (hovered && hovered.depth > 0) {
    ctx.strokeStyle = '#ffffff';
    ctx.strokeRect(hovered.x0 + 1, hovered.y0 + 1, Math.max(0, hovered.x1 - hovered.x0 - 2), Math.max(0, hovered.y1 - hovered.y0 - 2));
  }
}
