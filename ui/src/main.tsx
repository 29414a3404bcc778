import './styles.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { createBackend } from './bridge/backend';
import { BackendProvider } from './bridge/BackendContext';
import { selectTransport } from './bridge/selectTransport';

const backend = createBackend(selectTransport(window));

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <BackendProvider value={backend}>
      <App />
    </BackendProvider>
  </StrictMode>,
);
