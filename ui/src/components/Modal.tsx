// The frame of every dialog: a backdrop over the whole window and a box that holds the
// keyboard while it is open. The dialog is drawn at the end of the document and everything else
// is made inert, so neither Tab nor a click can reach the page behind it; Tab and Shift+Tab go
// round the dialog's own controls, Escape cancels, and on closing the focus goes back to where
// it was when the dialog opened, or, when that control went or was switched off with the
// dialog's answer, to the heading of the view behind.

import { useEffect, useRef, type KeyboardEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

interface ModalProps {
  /** The id of the dialog's title. */
  labelledBy: string;
  /** Added to "modal". */
  className?: string;
  busy?: boolean;
  /** Called for Escape and for a click on the backdrop. */
  onCancel: () => void;
  children: ReactNode;
}

const FOCUSABLE = 'button, input, select, textarea, a[href], [tabindex]';

/** The controls Tab may reach inside the box, in document order. */
function tabStops(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (el) => el.tabIndex >= 0 && !(el as HTMLButtonElement).disabled && !el.closest('[inert]'),
  );
}

export function Modal({ labelledBy, className, busy, onCancel, children }: ModalProps) {
  const boxRef = useRef<HTMLDivElement>(null);
  const cancelRef = useRef(onCancel);
  cancelRef.current = onCancel;

  useEffect(() => {
    const box = boxRef.current;
    const layer = box?.parentElement;
    if (!box || !layer) return;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;

    // Everything beside the dialog's layer goes inert while it is open: what was inert before
    // (another dialog's page behind) stays so afterwards.
    const madeInert: Element[] = [];
    for (const other of document.body.children) {
      if (other === layer || other.hasAttribute('inert')) continue;
      other.setAttribute('inert', '');
      madeInert.push(other);
    }
    // A dialog whose own part took the focus keeps it; otherwise its first control gets it.
    if (!box.contains(document.activeElement)) tabStops(box)[0]?.focus();

    const onKey = (e: globalThis.KeyboardEvent) => {
      if (e.key === 'Escape') cancelRef.current();
    };
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('keydown', onKey);
      for (const el of madeInert) el.removeAttribute('inert');
      if (before?.isConnected && !(before as HTMLButtonElement).disabled) before.focus();
      else document.querySelector<HTMLElement>('main h1')?.focus();
    };
  }, []);

  const holdTab = (e: KeyboardEvent) => {
    if (e.key !== 'Tab' || !boxRef.current) return;
    const stops = tabStops(boxRef.current);
    if (stops.length === 0) return;
    const at = stops.indexOf(document.activeElement as HTMLElement);
    const next = e.shiftKey ? (at <= 0 ? stops.length - 1 : at - 1) : at === stops.length - 1 ? 0 : at + 1;
    e.preventDefault();
    stops[next].focus();
  };

  return createPortal(
    <div className="modal-backdrop" onClick={onCancel}>
      <div
        ref={boxRef}
        className={className ? `modal ${className}` : 'modal'}
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelledBy}
        aria-busy={busy}
        onClick={(e) => e.stopPropagation()}
        onKeyDown={holdTab}
      >
        {children}
      </div>
    </div>,
    document.body,
  );
}
