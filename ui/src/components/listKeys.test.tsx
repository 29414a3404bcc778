import { fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it } from 'vitest';
import { BackendProvider } from '../bridge/BackendContext';
import { JunkResults } from '../screens/cleaner/JunkResults';
import { DuplicateResults } from '../screens/duplicates/DuplicateResults';
import { LargeFileResults } from '../screens/large/LargeFileResults';
import { category, dupReport, entry, FakeBackend, junkReport, largeFile, largeReport } from '../testing/fakeBackend';

const none = () => {};
const inPage = (view: ReactNode) => render(<BackendProvider value={new FakeBackend().client}>{view}</BackendProvider>);
const boxes = () => screen.getAllByRole('checkbox');
const press = (key: string) => fireEvent.keyDown(document.activeElement!, { key });

describe('Up and Down in the long lists', () => {
  it.each([
    [
      'junk results, a category open',
      () => {
        inPage(
          <JunkResults
            report={junkReport([category('Logs', [entry('/l/a', 3), entry('/l/b', 2)]), category('Temp', [entry('/t/c', 1)])])}
            defaultMode="trash"
            cleaning={null}
            onClean={none}
            onRescan={none}
          />,
        );
        fireEvent.click(screen.getByRole('button', { name: 'Logs' }));
      },
      ['Select Logs', 'Select a', 'Select b', 'Select Temp'],
    ],
    [
      'large files, drawn only near view',
      () =>
        inPage(
          <LargeFileResults
            report={largeReport(Array.from({ length: 500 }, (_, i) => largeFile(`/m/f${i}.mkv`, 1000 - i)))}
            defaultMode="trash"
            cleaning={null}
            onClean={none}
            onDropReport={none}
          />,
        ),
      ['Select f0.mkv', 'Select f1.mkv', 'Select f2.mkv', 'Select f3.mkv'],
    ],
    [
      'duplicate sets, drawn only near view',
      () =>
        inPage(
          <DuplicateResults
            report={dupReport(Array.from({ length: 300 }, (_, i) => ({ bytesEach: 300 - i, paths: [`/d/${i}/a`, `/d/${i}/b`] })))}
            defaultMode="trash"
            cleaning={null}
            onClean={none}
            onDropReport={none}
          />,
        ),
      ['Select /d/0/a', 'Select /d/0/b', 'Select /d/1/a', 'Select /d/1/b'],
    ],
  ])('%s: move the focus from box to box, and stay at the ends', (_, show, first) => {
    show();
    const names = () => document.activeElement?.getAttribute('aria-label');
    boxes()[0].focus();
    const seen = [names()];
    for (let i = 1; i < first.length; i += 1) {
      press('ArrowDown');
      seen.push(names());
    }
    expect(seen).toEqual(first);
    for (let i = 1; i < first.length; i += 1) press('ArrowUp');
    expect(names()).toBe(first[0]);
    press('ArrowUp');
    expect(names()).toBe(first[0]);
    // Space on the box the arrows reached ticks that one.
    press('ArrowDown');
    fireEvent.click(document.activeElement!);
    expect(screen.getByRole('checkbox', { name: first[1] }).getAttribute('aria-checked')).toBe('true');
  });
});
