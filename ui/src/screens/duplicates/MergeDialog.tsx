// "Save space, keep every file": asks the back end which method the selected
// sets allow and says what it means, runs the merge with its progress and a
// stop, and ends on what the file system really gained. Shared blocks are
// offered as they are; hard links only behind a tick under a plain warning,
// since the paths then change together.

import { useEffect, useId, useState } from 'react';
import { useBackend } from '../../bridge/BackendContext';
import type { MergeMethod, MergeResult, MergeSet } from '../../bridge/records';
import { CheckBox } from '../../components/CheckBox';
import { Modal } from '../../components/Modal';
import { countOf, errorMessage, formatBytes, formatCount } from '../../format/format';
import { mergeOffer, type MergeOffer } from './mergePlan';

interface MergeDialogProps {
  sets: MergeSet[];
  /** The selected copies' bytes: what storing them once may gain at most. */
  bytes: number;
  onClose: (merged: boolean) => void;
}

type Stage =
  | { at: 'checking' }
  | { at: 'offer'; offer: MergeOffer }
  | { at: 'failed'; message: string }
  | { at: 'merging'; done: number; total: number }
  | { at: 'done'; result: MergeResult };

export const HARD_LINK_WARNING =
  'Hard links make the paths one file: a change made through any of them shows in all of them, and they share one set of permissions and times.';

export function MergeDialog({ sets, bytes, onClose }: MergeDialogProps) {
  const backend = useBackend();
  const titleId = useId();
  const [stage, setStage] = useState<Stage>({ at: 'checking' });
  const [linksAsked, setLinksAsked] = useState(false);
  const copies = sets.reduce((n, s) => n + s.copies.length, 0);

  useEffect(() => {
    let live = true;
    backend.mergeMethods(sets).then(
      (methods) => live && setStage({ at: 'offer', offer: mergeOffer(methods) }),
      (e) => live && setStage({ at: 'failed', message: errorMessage(e) }),
    );
    return () => {
      live = false;
    };
  }, [backend, sets]);

  const merge = (method: MergeMethod) => {
    setStage({ at: 'merging', done: 0, total: copies });
    backend.mergeDuplicates(sets, method, (done, total) => setStage({ at: 'merging', done, total })).then(
      (result) => setStage({ at: 'done', result }),
      (e) => setStage({ at: 'failed', message: errorMessage(e) }),
    );
  };

  const merging = stage.at === 'merging';
  const done = stage.at === 'done';
  const close = () => {
    if (!merging) onClose(done);
  };

  return (
    <Modal labelledBy={titleId} className="merge-dialog" busy={merging || stage.at === 'checking'} onCancel={close}>
      <h2 id={titleId} className="modal-title">
        {done ? 'Space saved' : 'Save space, keep every file'}
      </h2>
      {stage.at === 'done' ? (
        <MergeCompletion result={stage.result} />
      ) : (
        <p className="modal-subtitle">
          {countOf(copies, 'copy', 'copies')} selected ({formatBytes(bytes)}). Every path stays; the bytes are stored once.
        </p>
      )}
      {stage.at === 'checking' && <p className="merge-note">Checking what the file system offers…</p>}
      {stage.at === 'failed' && (
        <p className="merge-note merge-unavailable" role="alert">
          {stage.message}
        </p>
      )}
      {stage.at === 'merging' && (
        <p className="merge-note" role="status">
          Merging {formatCount(stage.done)} / {formatCount(stage.total)}
        </p>
      )}
      {stage.at === 'offer' && stage.offer.kind === 'sharedBlocks' && (
        <div className="merge-method">
          <b>Shared blocks</b>
          <p>
            Each selected copy will share the blocks of the copy that stays. Every path keeps its own permissions, owner and
            times, and each file can still be changed on its own. A copy changed since the scan is left as it is.
          </p>
        </div>
      )}
      {stage.at === 'offer' && stage.offer.kind === 'hardLinks' && (
        <div className="merge-method">
          <b>Hard links, only if you ask</b>
          <p>This file system cannot share blocks between files. The copies can become hard links to the copy that stays.</p>
          <p className="merge-warning">{HARD_LINK_WARNING}</p>
          <label className="merge-ask">
            <CheckBox state={linksAsked ? 'on' : 'off'} onToggle={() => setLinksAsked((a) => !a)} label="Use hard links" />
            <span aria-hidden="true">Use hard links</span>
          </label>
        </div>
      )}
      {stage.at === 'offer' && stage.offer.kind === 'none' && (
        <p className="merge-note merge-unavailable">Not available here: {stage.offer.reasons.join('; ')}.</p>
      )}
      <div className="modal-buttons">
        {done ? (
          <button type="button" className="btn btn-primary" onClick={close}>
            Done
          </button>
        ) : merging ? (
          <button type="button" className="btn btn-secondary" onClick={() => void backend.cancelScan()}>
            Stop
          </button>
        ) : (
          <>
            <button type="button" className="btn btn-secondary" onClick={close}>
              Cancel
            </button>
            <button
              type="button"
              className="btn btn-primary"
              disabled={
                stage.at !== 'offer' || stage.offer.kind === 'none' || (stage.offer.kind === 'hardLinks' && !linksAsked)
              }
              onClick={() => stage.at === 'offer' && stage.offer.kind !== 'none' && merge(stage.offer.kind)}
            >
              Save space
            </button>
          </>
        )}
      </div>
    </Modal>
  );
}

function MergeCompletion({ result }: { result: MergeResult }) {
  const how = result.method === 'sharedBlocks' ? 'now share blocks with the copy kept' : 'are now hard links to the copy kept';
  return (
    <div className="merge-complete">
      <p className="merge-gain">
        <b>{formatBytes(result.gainedBytes)}</b> freed on disk, as the file system reports it.
      </p>
      <p>
        {countOf(result.mergedCount, 'copy', 'copies')} {how}; every path is still there.
        {result.stopped ? ' Stopped before the end.' : ''}
      </p>
      {result.changedCount > 0 && (
        <p>
          {countOf(result.changedCount, 'copy', 'copies')} had changed since the scan: left as{' '}
          {result.changedCount === 1 ? 'it was' : 'they were'}.
        </p>
      )}
      {result.failedCount > 0 && (
        <>
          <p>{countOf(result.failedCount, 'copy', 'copies')} could not be merged:</p>
          <ul className="merge-failures">
            {result.failures.slice(0, 5).map((f) => (
              <li key={f.path}>
                {f.path}: {f.error}
              </li>
            ))}
          </ul>
        </>
      )}
    </div>
  );
}
