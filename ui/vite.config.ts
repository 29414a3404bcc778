import { defineConfig, type Plugin } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { LogoMark } from './src/components/LogoMark.tsx';

// The program's icon is the logo mark the page draws: the build writes it out as a drawing of
// its own, "dustwick.svg", from which the desktop package renders its icons.
function logoMarkFile(): Plugin {
  return {
    name: 'dustwick-logo-mark-file',
    apply: 'build',
    generateBundle() {
      const drawing = renderToStaticMarkup(createElement(LogoMark, { size: 256 }));
      this.emitFile({
        type: 'asset',
        fileName: 'dustwick.svg',
        source: `<?xml version="1.0" encoding="UTF-8"?>\n${drawing}\n`,
      });
    },
  };
}

// Test workers are separate processes and take their number formatting from
// the locale they start with; the tests expect English digit grouping.
process.env.LC_ALL = 'en_US.UTF-8';

export default defineConfig({
  // Relative asset URLs: the page is served from the loopback server, from the
  // native window's own URI scheme, or from a file, never from a fixed origin.
  base: './',
  plugins: [react(), logoMarkFile()],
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
