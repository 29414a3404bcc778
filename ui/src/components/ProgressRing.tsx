interface ProgressRingProps {
  /** A whole percent, or null while the amount of work is unknown. */
  percent: number | null;
  size?: number;
}

const STROKE = 5;

export function ProgressRing({ percent, size = 150 }: ProgressRingProps) {
  const r = (size - STROKE) / 2;
  const circumference = 2 * Math.PI * r;
  const centre = size / 2;
  const indeterminate = percent === null;
  const arc = indeterminate ? circumference / 4 : (Math.min(100, Math.max(0, percent)) / 100) * circumference;
  return (
    <svg
      className={indeterminate ? 'progress-ring indeterminate' : 'progress-ring'}
      width={size}
      height={size}
      viewBox={`0 0 ${size} ${size}`}
      aria-hidden="true"
    >
      <circle cx={centre} cy={centre} r={r} fill="none" stroke="#1e2b47" strokeWidth={STROKE} />
      <circle
        className="progress-ring-arc"
        cx={centre}
        cy={centre}
        r={r}
        fill="none"
        stroke="#5AAA50"
        strokeWidth={STROKE}
        strokeLinecap="round"
        strokeDasharray={`${arc} ${circumference}`}
        transform={indeterminate ? undefined : `rotate(-90 ${centre} ${centre})`}
      />
    </svg>
  );
}
