interface LogoMarkProps {
  size?: number;
  /** "box": white figure on a green rounded square; "line": the figure alone in the text colour. */
  form?: 'box' | 'line';
}

// Two tall loops meeting in a V, standing on the ends of an arc round the
// bottom, with a four-pointed star inside; drawn on 600 × 600 units.
const LOOPS_AND_ARC =
  'M221.6 306.5 C206 236 198 115 229 115 C262 115 292 206 300 270 ' +
  'C308 206 338 115 371 115 C402 115 394 236 378.4 306.5 ' +
  'A122 122 0 1 1 221.6 306.5';
const STAR = 'M300 334 Q306 380 352 386 Q306 392 300 438 Q294 392 248 386 Q294 380 300 334 Z';

export function LogoMark({ size = 30, form = 'box' }: LogoMarkProps) {
  const ink = form === 'box' ? '#FFFFFF' : 'currentColor';
  return (
    <svg
      xmlns="http://www.w3.org/2000/svg"
      width={size}
      height={size}
      viewBox="0 0 600 600"
      role="img"
      aria-label="Dustwick"
      className="logo-mark"
    >
      {form === 'box' && <rect width="600" height="600" rx="150" fill="#5AAA50" />}
      <path d={LOOPS_AND_ARC} fill="none" stroke={ink} strokeWidth="38" strokeLinecap="round" strokeLinejoin="round" />
      <path d={STAR} fill={ink} />
    </svg>
  );
}
