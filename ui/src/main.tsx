import './styles.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { createBackend } from './bridge/backend';
import { BackendProvider } from './bridge/BackendContext';
import { selectTransport } from './bridge/selectTransport';
import { formatCount } from './format/format';

const backend = createBackend(selectTransport(window));

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <BackendProvider value={backend}>
      <App />
    </BackendProvider>
  </StrictMode>,
);

// A page's first number in the user's locale loads the locale's data: 60-120 ms in Chromium here.
// Done once the page is idle, the first screen that shows a count (a category opened, a folder
// report) does not pay it.
const whenIdle = window.requestIdleCallback ?? ((run: () => void) => window.setTimeout(run, 200));
whenIdle(() => formatCount(0));
