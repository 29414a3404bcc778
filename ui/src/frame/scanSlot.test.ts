import { expect, it } from 'vitest';
import { dupLabel, largeLabel } from './scanSlot';

it('turns duplicate and large-files progress into status labels with grouped counts', () => {
  expect(dupLabel({ phase: 'walking', scannedFiles: 2418, hashedFiles: 0, totalToHash: 0 })).toBe('Listing files… 2,418');
  expect(dupLabel({ phase: 'hashing', scannedFiles: 9000, hashedFiles: 1024, totalToHash: 4096 })).toBe('Comparing 1,024 / 4,096');
  expect(largeLabel({ scannedFiles: 1536, currentPath: '/x' })).toBe('Looked at 1,536 files…');
});
