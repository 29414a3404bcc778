// The map itself: two canvases (the tiles, and over them the selection and the tile pointed
// at), the tooltip, and what a click does. The list beside it offers the same to the keyboard
// and to screen readers; the canvas is one picture to them.

import { useCallback, useLayoutEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import type { SpaceFolder, SpaceNode } from '../../bridge/records';
import { drawMap, drawMarks } from './mapDrawing';
import { tooltipLines } from './spaceRules';
import { childPath, isFolder, nodeBytes, nodeName } from './spaceTree';
import { layoutMap, namesOf, nodeAt, nodeByNames, type MapNode } from './treemapLayout';

interface MapCanvasProps {
  folder: SpaceFolder;
  folderPath: string;
  separator: string;
  overlay: boolean;
  selected: ReadonlyMap<string, number>;
  /** The path the list has the focus or the pointer on; its tile is outlined and explained. */
  pointed: string | null;
  onGoInto: (chain: SpaceFolder[]) => void;
  onToggle: (path: string, bytes: number) => void;
  onMenu: (node: SpaceNode, path: string, x: number, y: number) => void;
}

/** The folders from below the one on show down to a node (the node included when it is a folder). */
function chainOf(n: MapNode): SpaceFolder[] {
  const chain: SpaceFolder[] = [];
  for (let a: MapNode | null = n; a && a.depth > 0; a = a.parent) if (isFolder(a.data)) chain.unshift(a.data);
  return chain;
}

function useSize(ref: React.RefObject<HTMLElement | null>) {
  const [size, setSize] = useState({ width: 0, height: 0 });
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const measure = () => {
      const width = Math.floor(element.clientWidth);
      const height = Math.floor(element.clientHeight);
      setSize((s) => (s.width === width && s.height === height ? s : { width, height }));
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  return size;
}

export function MapCanvas(props: MapCanvasProps) {
  const { folder, folderPath, separator, overlay, selected, pointed } = props;
  const boxRef = useRef<HTMLDivElement>(null);
  const tilesRef = useRef<HTMLCanvasElement>(null);
  const marksRef = useRef<HTMLCanvasElement>(null);
  const { width, height } = useSize(boxRef);
  const [hovered, setHovered] = useState<MapNode | null>(null);
  const scale = typeof window === 'undefined' ? 1 : window.devicePixelRatio || 1;

  const layout = useMemo(() => (width > 0 && height > 0 ? layoutMap(folder, width, height) : null), [folder, width, height]);
  // Paths are made only for the few nodes that need one: tens of thousands made for every map
  // would cost more than drawing it.
  const pathOf = (n: MapNode) => namesOf(n)?.reduce((path, name) => childPath(path, name, separator), folderPath) ?? null;
  const nodeAtPath = useCallback(
    (path: string) => {
      const base = folderPath.endsWith(separator) ? folderPath : folderPath + separator;
      return layout && path.startsWith(base) ? nodeByNames(layout, path.slice(base.length).split(separator)) : null;
    },
    [layout, folderPath, separator],
  );

  // Drawn before the browser paints, so a new folder never shows an empty or stale map first.
  useLayoutEffect(() => {
    const ctx = layout && tilesRef.current?.getContext('2d');
    if (ctx) drawMap(ctx, layout, { overlay, scale });
  }, [layout, overlay, scale]);

  const shown = hovered ?? (pointed ? nodeAtPath(pointed) : null);
  useLayoutEffect(() => {
    const ctx = layout && marksRef.current?.getContext('2d');
    if (!ctx) return;
    const chosen: MapNode[] = [];
    for (const path of selected.keys()) {
      const n = nodeAtPath(path);
      if (n && n.depth > 0) chosen.push(n);
    }
    drawMarks(ctx, layout, chosen, shown, scale);
  }, [layout, nodeAtPath, selected, shown, scale]);

  const at = (e: MouseEvent<HTMLElement>) => {
    if (!layout || !boxRef.current) return null;
    const r = boxRef.current.getBoundingClientRect();
    const n = nodeAt(layout, e.clientX - r.left, e.clientY - r.top);
    return n && n.depth > 0 ? n : null;
  };

  const click = (e: MouseEvent<HTMLElement>) => {
    const n = at(e);
    if (!n) return;
    const path = pathOf(n);
    // A file is picked; a folder is gone into (Ctrl or ⌘ picks it instead).
    if (path && (!isFolder(n.data) || e.ctrlKey || e.metaKey)) props.onToggle(path, nodeBytes(n.data));
    else if (isFolder(n.data)) props.onGoInto(chainOf(n));
  };

  const menu = (e: MouseEvent<HTMLElement>) => {
    const n = at(e);
    const path = n && pathOf(n);
    if (!n || !path) return;
    e.preventDefault();
    props.onMenu(n.data, path, e.clientX, e.clientY);
  };

  const pixels = { width: Math.round(width * scale), height: Math.round(height * scale) };
  const tip = shown && shown.depth > 0 ? shown : null;
  return (
    <div className="space-map" ref={boxRef} onMouseMove={(e) => setHovered(at(e))} onMouseLeave={() => setHovered(null)} onClick={click} onContextMenu={menu}>
      <canvas
        ref={tilesRef}
        {...pixels}
        style={{ width, height }}
        role="img"
        aria-label={`Map of ${folder[1]}: each block is a file or folder, its area its size. The list beside it has the same entries.`}
      />
      <canvas ref={marksRef} {...pixels} style={{ width, height }} className="space-map-marks" aria-hidden="true" />
      {tip && (
        <div
          className="space-tooltip"
          role="tooltip"
          // Over the middle of its tile, kept inside the map.
          style={{
            left: Math.max(0, Math.min((tip.x0 + tip.x1) / 2 - 130, width - 260)),
            top: Math.max(0, Math.min((tip.y0 + tip.y1) / 2 + 10, height - 92)),
          }}
        >
          {tooltipLines(nodeName(tip.data), pathOf(tip), tip.data, tip.parent!.value ?? 0).map((line, i) => (
            <div key={i} className={i === 0 ? 'space-tooltip-path' : undefined}>
              {line}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
