// Draws a folder tool's results as the frame would, for its tests: the calls
// it makes to the frame are recorded, and the frame's running clean can be
// set from the test.

import { render, screen } from '@testing-library/react';
import type { ComponentType } from 'react';
import { vi } from 'vitest';
import { BackendProvider } from '../bridge/BackendContext';
import type { CleanMode } from '../bridge/records';
import type { CleanProgress } from '../frame/useCleanRuns';
import type { FolderResultsProps } from '../screens/folderReport/FolderReport';
import { FakeBackend } from './fakeBackend';

export const MiB = 1_048_576;

export function showFolderResults<Report>(Results: ComponentType<FolderResultsProps<Report>>, report: Report, defaultMode: CleanMode) {
  const fake = new FakeBackend();
  const onClean = vi.fn();
  const onDropReport = vi.fn();
  const view = (cleaning: CleanProgress | null) => (
    <BackendProvider value={fake.client}>
      <Results report={report} defaultMode={defaultMode} cleaning={cleaning} onClean={onClean} onDropReport={onDropReport} />
    </BackendProvider>
  );
  const { rerender } = render(view(null));
  return { fake, onClean, onDropReport, cleaning: (c: CleanProgress | null) => rerender(view(c)) };
}

/** The tick box of a listed item, by the name its label gives it. */
export const box = (name: string) => screen.getByRole('checkbox', { name: `Select ${name}` });
export const selectedNote = () => screen.getByText('Selected:').textContent;
