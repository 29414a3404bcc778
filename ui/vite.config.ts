import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

// Test workers are separate processes and take their number formatting from
// the locale they start with; the tests expect English digit grouping.
process.env.LC_ALL = 'en_US.UTF-8';

export default defineConfig({
  // Relative asset URLs: the page is served from the loopback server, from the
  // native window's own URI scheme, or from a file, never from a fixed origin.
  base: './',
  plugins: [react()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['./src/testSetup.ts'],
  },
});
