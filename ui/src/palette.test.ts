// @vitest-environment node
// The style sheet's text colours against the surfaces they are drawn on: small
// text needs a contrast of 4.5:1 or more (WCAG 2 AA) on every surface, the
// lightest included (hovered and chosen rows are surface-2 and surface-3).

import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { contrast } from './testing/contrast';

const sheet = readFileSync(new URL('./styles.css', import.meta.url), 'utf8');
const root = /:root\s*\{([^}]*)\}/.exec(sheet)![1];

function colour(name: string): string {
  const value = new RegExp(`--${name}:\\s*(#[0-9a-fA-F]{6})\\s*;`).exec(root)?.[1];
  if (!value) throw new Error(`no --${name} in the style sheet's palette`);
  return value;
}

describe('palette contrast', () => {
  it('measures as WCAG does', () => {
    expect(contrast('#000000', '#ffffff')).toBeCloseTo(21, 5);
    expect(contrast('#777777', '#ffffff')).toBeCloseTo(4.48, 2);
  });

  const surfaces = ['bg', 'surface', 'surface-2', 'surface-3'];
  it.each(['ink', 'ink-secondary', 'ink-muted', 'accent-light', 'warn'].flatMap((ink) => surfaces.map((surface) => [ink, surface])))(
    '--%s on --%s is at least 4.5:1',
    (ink, surface) => {
      expect(contrast(colour(ink), colour(surface))).toBeGreaterThanOrEqual(4.5);
    },
  );
});
