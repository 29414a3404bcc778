import type { ToolId } from '../frame/tools';

const ACCENT = '#5AAA50';
const ACCENT_LIGHT = '#6EC463';
const PAGE_BG = '#0b1220';

function sparkle(cx: number, cy: number, r: number): string {
  const k = r * 0.16;
  return (
    `M${cx} ${cy - r} Q${cx + k} ${cy - k} ${cx + r} ${cy} ` +
    `Q${cx + k} ${cy + k} ${cx} ${cy + r} Q${cx - k} ${cy + k} ${cx - r} ${cy} ` +
    `Q${cx - k} ${cy - k} ${cx} ${cy - r} Z`
  );
}

function Drawing({ tool }: { tool: string }) {
  switch (tool) {
    case 'duplicates':
      return (
        <>
          <rect x="4" y="4" width="12" height="12" rx="2.5" stroke={ACCENT_LIGHT} />
          <rect x="8.5" y="8.5" width="12" height="12" rx="2.5" stroke={ACCENT} fill={PAGE_BG} />
        </>
      );
    case 'large':
      return (
        <>
          <rect x="3" y="13" width="8" height="8" rx="1.6" stroke={ACCENT} />
          <rect x="13" y="9" width="8" height="12" rx="1.6" stroke={ACCENT_LIGHT} />
          <rect x="8" y="3" width="8" height="5" rx="1.6" stroke={ACCENT} />
        </>
      );
    case 'space':
      // A treemap: one box split into the blocks of what fills it.
      return (
        <>
          <rect x="3" y="3" width="18" height="18" rx="2.5" stroke={ACCENT} />
          <path d="M13 3.5v17M13 11h7.5" stroke={ACCENT_LIGHT} strokeLinecap="round" />
          <path d="M3.5 14.5H13M8 14.5v6" stroke={ACCENT} strokeLinecap="round" />
        </>
      );
    case 'apps':
      return (
        <>
          <rect x="3.5" y="3.5" width="7" height="7" rx="2" stroke={ACCENT} />
          <rect x="13.5" y="3.5" width="7" height="7" rx="2" stroke={ACCENT_LIGHT} />
          <rect x="3.5" y="13.5" width="7" height="7" rx="2" stroke={ACCENT_LIGHT} />
          <path d="M17 13.5v7M13.5 17h7" stroke={ACCENT} strokeLinecap="round" />
        </>
      );
    case 'startup':
      return (
        <>
          <path d="M12 3v8" stroke={ACCENT_LIGHT} strokeWidth="2" strokeLinecap="round" />
          <path d="M6.9 7A8 8 0 1 0 17.1 7" stroke={ACCENT} strokeWidth="2" strokeLinecap="round" />
        </>
      );
    case 'settings': {
      const rays = [0, 45, 90, 135, 180, 225, 270, 315].map((deg) => {
        const a = (deg * Math.PI) / 180;
        const x1 = 12 + 6 * Math.cos(a);
        const y1 = 12 + 6 * Math.sin(a);
        const x2 = 12 + 9 * Math.cos(a);
        const y2 = 12 + 9 * Math.sin(a);
        return `M${x1.toFixed(2)} ${y1.toFixed(2)}L${x2.toFixed(2)} ${y2.toFixed(2)}`;
      });
      return (
        <>
          <circle cx="12" cy="12" r="3.2" stroke={ACCENT_LIGHT} />
          <path d={rays.join('')} stroke={ACCENT} strokeLinecap="round" />
        </>
      );
    }
    default:
      return (
        <>
          <path d={sparkle(10.5, 10.5, 8.5)} fill={ACCENT} stroke="none" />
          <path d={sparkle(18.5, 18.5, 3.5)} fill={ACCENT_LIGHT} stroke="none" opacity="0.7" />
        </>
      );
  }
}

/** The icon of a tool; an unknown id gets the Disk Cleaner's. */
export function ToolIcon({ tool, size = 24 }: { tool: ToolId | string; size?: number }) {
  return (
    <svg className="icon" width={size} height={size} viewBox="0 0 24 24" fill="none" strokeWidth="1.8" aria-hidden="true">
      <Drawing tool={tool} />
    </svg>
  );
}
