// The Space Map's results: the bar (another folder, the overlay switch, the selected amount and
// Clean, or the running clean's progress), what was mapped, the trail of folders with Back, the
// map with its legend, and the list of the folder on show beside it.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useBackend } from '../../bridge/BackendContext';
import { useHostSystem } from '../../bridge/HostSystemContext';
import type { CleanMode, SpaceFolder, SpaceNode } from '../../bridge/records';
import { useAnnounce } from '../../components/Announcer';
import { CleanDialog } from '../../components/CleanDialog';
import { CleanProgressBar, ResultsBar, SelectedNote } from '../../components/ResultsBar';
import { Toggle } from '../../components/Toggle';
import { countOf, errorMessage, formatBytes } from '../../format/format';
import type { CleanProgress } from '../../frame/useCleanRuns';
import { MapCanvas } from './MapCanvas';
import { MapLegend } from './MapLegend';
import { cleanPaths, mapSummary, rowsOf, selectedBytes, toggleEntry, type SpaceRow, type SpaceSelection } from './spaceRules';
import { isFolder, nodeName, separatorOf } from './spaceTree';
import { SpaceList } from './SpaceList';
import { SpaceMenu, type MenuItem } from './SpaceMenu';
import type { SpaceMapState } from './useSpaceMap';

export interface SpaceMapResultsProps {
  map: SpaceMapState;
  defaultMode: CleanMode;
  cleaning: CleanProgress | null;
  onClean: (paths: string[], mode: CleanMode) => void;
  /** Drops the map (the back end frees it), which brings the launcher back. */
  onDropMap: () => void;
  onGoInto: (chain: SpaceFolder[], separator: string) => void;
  onGoUp: (depth: number) => void;
}

interface OpenMenu {
  node: SpaceNode;
  path: string;
  x: number;
  y: number;
}

export function SpaceMapResults({ map, defaultMode, cleaning, onClean, onDropMap, onGoInto, onGoUp }: SpaceMapResultsProps) {
  const backend = useBackend();
  const separator = separatorOf(useHostSystem());
  const announce = useAnnounce();
  const [overlay, setOverlay] = useState(false);
  const [selected, setSelected] = useState<SpaceSelection>(() => new Map());
  const [pointed, setPointed] = useState<string | null>(null);
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [shellError, setShellError] = useState<string | null>(null);
  const headingRef = useRef<HTMLHeadingElement>(null);

  const level = map.trail[map.trail.length - 1];
  const rows = useMemo(() => rowsOf(level.tree, level.path, separator), [level, separator]);
  const amount = useMemo(() => selectedBytes(selected, separator), [selected, separator]);
  const toggle = useCallback((path: string, bytes: number) => setSelected((s) => toggleEntry(s, path, bytes)), []);
  const goInto = useCallback((chain: SpaceFolder[]) => onGoInto(chain, separator), [onGoInto, separator]);
  const openRow = useCallback((row: SpaceRow) => isFolder(row.node) && goInto([row.node]), [goInto]);

  // Another folder on show: the list's heading takes the focus when the focus was on what went
  // away (the name pressed to go in, a crumb), and a screen reader hears where it is.
  const shownId = level.id;
  const firstView = useRef(true);
  useEffect(() => {
    if (firstView.current) {
      firstView.current = false;
      return;
    }
    setPointed(null);
    const focus = document.activeElement;
    if (!focus || focus === document.body || !focus.isConnected) headingRef.current?.focus();
    announce(`${level.name}: ${formatBytes(level.tree[2])}, ${countOf(rows.length, 'entry', 'entries')}.`);
    // Only a change of folder is said, not a refresh of the same one: hence the folder's id alone.
  }, [shownId]);

  const showInFileManager = (path: string) => {
    setShellError(null);
    backend.openMapFolder(path).catch((failure) => setShellError(errorMessage(failure)));
  };

  const menuItems = (open: OpenMenu): MenuItem[] => {
    const items: MenuItem[] = [];
    if (isFolder(open.node)) {
      const folder = open.node;
      items.push({ label: 'Open', act: () => goInto(menuChain(map, folder, open.path, separator)) });
      items.push({ label: 'Open in file manager', act: () => showInFileManager(open.path) });
    }
    items.push({
      label: selected.has(open.path) ? 'Unselect' : 'Select',
      act: () => toggle(open.path, open.node[2]),
    });
    return items;
  };

  const clean = (mode: CleanMode) => {
    setDialogOpen(false);
    onClean(cleanPaths(selected, separator), mode);
  };

  const toClean = cleanPaths(selected, separator);
  return (
    <div className="space-results">
      <ResultsBar title="Space Map">
        {cleaning ? (
          <CleanProgressBar done={cleaning.done} total={cleaning.total} />
        ) : (
          <>
            <button type="button" className="btn btn-ghost" onClick={onDropMap}>
              Map another folder
            </button>
            <SelectedNote bytes={amount} />
            <button type="button" className="btn btn-primary" disabled={selected.size === 0} onClick={() => setDialogOpen(true)}>
              Clean
            </button>
          </>
        )}
      </ResultsBar>
      <p className="dup-summary space-summary">{mapSummary(map.report)}</p>
      <div className="space-toolbar">
        <button type="button" className="btn btn-secondary btn-small" disabled={map.trail.length === 1} onClick={() => onGoUp(map.trail.length - 2)}>
          Back
        </button>
        <nav className="space-crumbs" aria-label="Folders">
          <ol>
            {map.trail.map((l, i) =>
              i === map.trail.length - 1 ? (
                <li key={l.id} aria-current="location">
                  {l.name}
                </li>
              ) : (
                <li key={l.id}>
                  <button type="button" className="space-crumb" onClick={() => onGoUp(i)}>
                    {l.name}
                  </button>
                </li>
              ),
            )}
          </ol>
        </nav>
        <div className="spacer" />
        <label className="space-overlay-switch">
          <Toggle on={overlay} onChange={setOverlay} label="Show what Dustwick can clean" />
          <span aria-hidden="true">Show what Dustwick can clean</span>
        </label>
      </div>
      {(map.error ?? shellError) && (
        <p className="warn-note space-error" role="alert">
          {map.error ?? shellError}
        </p>
      )}
      <div className="space-body">
        <div className="space-map-column">
          <MapCanvas
            folder={level.tree}
            folderPath={level.path}
            separator={separator}
            overlay={overlay}
            selected={selected}
            pointed={pointed}
            onGoInto={goInto}
            onToggle={toggle}
            onMenu={(node, path, x, y) => setMenu({ node, path, x, y })}
          />
          <MapLegend overlay={overlay} />
        </div>
        <section className="space-list-column" aria-labelledby="space-folder-heading">
          <h2 id="space-folder-heading" className="space-folder-heading" tabIndex={-1} ref={headingRef}>
            {level.name} <span className="space-folder-size">{formatBytes(level.tree[2])}</span>
          </h2>
          {level.tree[5] === null ? (
            <div className="empty-state space-empty">Looking inside…</div>
          ) : (
            <SpaceList
              rows={rows}
              selected={selected}
              onToggle={toggle}
              onOpen={openRow}
              onPoint={setPointed}
              onMenu={(row, x, y) => row.path && setMenu({ node: row.node, path: row.path, x, y })}
            />
          )}
        </section>
      </div>
      {menu && <SpaceMenu x={menu.x} y={menu.y} label={nodeName(menu.node)} items={menuItems(menu)} onClose={() => setMenu(null)} />}
      {dialogOpen && (
        <CleanDialog bytes={amount} count={toClean.length} defaultMode={defaultMode} onConfirm={clean} onCancel={() => setDialogOpen(false)} />
      )}
    </div>
  );
}

/**
 * The chain of folders from the one on show down to a folder named by its path: the menu is
 * opened on a tile or a row, which knows its node and path but not the folders between.
 */
function menuChain(map: SpaceMapState, target: SpaceFolder, path: string, separator: string): SpaceFolder[] {
  const level = map.trail[map.trail.length - 1];
  const base = level.path.endsWith(separator) ? level.path : level.path + separator;
  if (!path.startsWith(base)) return [target];
  const names = path.slice(base.length).split(separator);
  const chain: SpaceFolder[] = [];
  let folder: SpaceFolder = level.tree;
  for (const name of names) {
    const next = folder[5]?.find((c): c is SpaceFolder => c[0] === 0 && c[1] === name);
    if (!next) return [target];
    chain.push(next);
    folder = next;
  }
  return chain;
}
