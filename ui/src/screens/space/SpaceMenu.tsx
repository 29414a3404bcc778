// The menu of a tile or a row: go into a folder, show it in the file manager, pick or drop it.
// It takes the focus when it opens and gives it back when it closes; Escape or a click
// elsewhere closes it.

import { useEffect, useRef, type KeyboardEvent } from 'react';

export interface MenuItem {
  label: string;
  act: () => void;
}

interface SpaceMenuProps {
  x: number;
  y: number;
  label: string;
  items: MenuItem[];
  onClose: () => void;
}

export function SpaceMenu({ x, y, label, items, onClose }: SpaceMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    ref.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
    const away = (e: PointerEvent) => {
      if (!ref.current?.contains(e.target as Node)) onClose();
    };
    window.addEventListener('pointerdown', away);
    return () => {
      window.removeEventListener('pointerdown', away);
      if (before?.isConnected) before.focus();
    };
  }, [onClose]);

  const keys = (e: KeyboardEvent<HTMLDivElement>) => {
    const all = [...(ref.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
    const at = all.indexOf(document.activeElement as HTMLElement);
    if (e.key === 'Escape' || e.key === 'Tab') {
      e.preventDefault();
      onClose();
    } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      all[(at + (e.key === 'ArrowDown' ? 1 : all.length - 1)) % all.length]?.focus();
    }
  };

  return (
    <div className="space-menu" role="menu" aria-label={label} ref={ref} style={{ left: x, top: y }} onKeyDown={keys}>
      {items.map((item) => (
        <button
          key={item.label}
          type="button"
          role="menuitem"
          className="space-menu-item"
          onClick={() => {
            onClose();
            item.act();
          }}
        >
          {item.label}
        </button>
      ))}
    </div>
  );
}
