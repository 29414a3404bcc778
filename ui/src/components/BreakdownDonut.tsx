import { formatBytes } from '../format/format';
import { donutGeometry, RING_WIDTH, type DonutCategory } from './donutGeometry';

interface BreakdownDonutProps {
  categories: readonly DonutCategory[];
  title: string;
  subtitle?: string;
  size?: number;
}

export function BreakdownDonut({ categories, title, subtitle, size = 210 }: BreakdownDonutProps) {
  const { radius, circumference, segments } = donutGeometry(categories, size);
  const centre = size / 2;
  return (
    <svg width={size} height={size} viewBox={`0 0 ${size} ${size}`} role="img" aria-label={`Breakdown: ${title}`}>
      <circle cx={centre} cy={centre} r={radius} fill="none" stroke="#1e2b47" strokeWidth={RING_WIDTH} />
      {segments.map((s) => (
        <circle
          key={s.id}
          data-segment={s.id}
          cx={centre}
          cy={centre}
          r={radius}
          fill="none"
          stroke={s.colour}
          strokeWidth={RING_WIDTH}
          strokeLinecap="butt"
          strokeDasharray={`${s.length} ${circumference - s.length}`}
          strokeDashoffset={-s.offset}
          transform={`rotate(-90 ${centre} ${centre})`}
        >
          <title>{`${s.name}: ${formatBytes(s.totalBytes)}`}</title>
        </circle>
      ))}
      <text
        x={centre}
        y={subtitle ? size * 0.47 : size / 2}
        textAnchor="middle"
        dominantBaseline="central"
        fill="#e5e7eb"
        fontWeight={700}
        fontSize={size / 8.5}
      >
        {title}
      </text>
      {subtitle && (
        <text x={centre} y={size * 0.59} textAnchor="middle" dominantBaseline="central" fill="#a8b0bf" fontSize={12}>
          {subtitle}
        </text>
      )}
    </svg>
  );
}
