// Where each category's segment lies on the breakdown ring.

import { categoryColour } from '../format/format';

export interface DonutCategory {
  id: string;
  name: string;
  totalBytes: number;
}

export interface DonutSegment {
  id: string;
  name: string;
  totalBytes: number;
  colour: string;
  /** Distance along the ring from the top, clockwise, where the segment starts. */
  offset: number;
  length: number;
}

export interface DonutGeometry {
  radius: number;
  circumference: number;
  gap: number;
  segments: DonutSegment[];
}

export const RING_WIDTH = 16;
const MIN_SEGMENT = 1.5;

export function donutGeometry(categories: readonly DonutCategory[], size: number): DonutGeometry {
  const radius = (size - RING_WIDTH) / 2 - 2;
  const circumference = 2 * Math.PI * radius;
  const total = categories.reduce((sum, c) => sum + c.totalBytes, 0);
  const nonEmpty = categories.filter((c) => c.totalBytes > 0).length;
  const gap = nonEmpty > 1 ? 3 : 0;
  const segments: DonutSegment[] = [];
  let offset = 0;
  if (total > 0) {
    categories.forEach((c, position) => {
      if (c.totalBytes <= 0) return;
      const share = (c.totalBytes / total) * circumference;
      segments.push({
        id: c.id,
        name: c.name,
        totalBytes: c.totalBytes,
        colour: categoryColour(position),
        offset,
        length: Math.max(share - gap, MIN_SEGMENT),
      });
      offset += share;
    });
  }
  return { radius, circumference, gap, segments };
}
