import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { FolderListing } from '../bridge/records';
import { childPath, FolderChooser } from './FolderChooser';

/** A made-up disk: each folder's sub-folders, "!" marking one that cannot be opened. */
const DISK: Record<string, string[]> = {
  '/': ['home', '!root'],
  '/home': ['u'],
  '/home/u': ['Music', 'Photos', '!Private', '.cache'],
  '/home/u/Photos': [],
  '/home/u/Music': ['Live'],
  '/home/u/Music/Live': [],
  '/srv': ['!locked', 'share'],
};

function listing(path: string): Promise<FolderListing> {
  const path0 = path.length > 1 ? path.replace(/\/+$/, '') : path;
  const names = DISK[path0];
  if (!names) return Promise.reject(`${path} is not a folder`);
  const cut = path0.lastIndexOf('/');
  return Promise.resolve({
    path: path0,
    parent: path0 === '/' ? null : cut === 0 ? '/' : path0.slice(0, cut),
    folders: names.map((n) => ({ name: n.replace('!', ''), openable: !n.startsWith('!') })),
    truncated: false,
  });
}

async function open(start = '/home/u') {
  const list = vi.fn(listing);
  const onChoose = vi.fn();
  const onCancel = vi.fn();
  render(<FolderChooser start={start} list={list} onChoose={onChoose} onCancel={onCancel} />);
  await act(async () => {});
  return { list, onChoose, onCancel };
}

const pathField = () => screen.getByRole('textbox', { name: 'Folder path' }) as HTMLInputElement;
const options = () => screen.getAllByRole('option').map((o) => `${o.textContent}${o.getAttribute('aria-selected') === 'true' ? ' *' : ''}`);
const settled = () => act(async () => {});

describe('the page’s folder chooser', () => {
  it('lists the start folder, marks folders it cannot open, and goes in and up', async () => {
    const { list } = await open();
    expect(list).toHaveBeenCalledWith('/home/u');
    expect(pathField().value).toBe('/home/u');
    expect(options()).toEqual(['Music *', 'Photos', "Privatecan't open", '.cache']);
    expect(screen.getByRole('option', { name: /Private/ }).getAttribute('aria-disabled')).toBe('true');

    fireEvent.click(screen.getByRole('option', { name: /Private/ }));
    await settled();
    expect(pathField().value).toBe('/home/u');
    expect(list).toHaveBeenCalledTimes(1);

    fireEvent.click(screen.getByRole('option', { name: 'Photos' }));
    await settled();
    expect(pathField().value).toBe('/home/u/Photos');
    expect(screen.getByText('No folders in here.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Up' }));
    await settled();
    fireEvent.click(screen.getByRole('button', { name: 'Up' }));
    await settled();
    fireEvent.click(screen.getByRole('button', { name: 'Up' }));
    await settled();
    expect(pathField().value).toBe('/');
    expect((screen.getByRole('button', { name: 'Up' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('works from the keyboard: arrows, Enter to go in, Backspace to go up, Escape to cancel', async () => {
    const { onChoose, onCancel } = await open();
    const box = screen.getByRole('listbox', { name: 'Folders' });
    expect(document.activeElement).toBe(box);
    fireEvent.keyDown(box, { key: 'ArrowDown' });
    fireEvent.keyDown(box, { key: 'ArrowDown' });
    fireEvent.keyDown(box, { key: 'ArrowDown' });
    fireEvent.keyDown(box, { key: 'ArrowDown' });
    expect(options().at(-1)).toBe('.cache *');
    fireEvent.keyDown(box, { key: 'Home' });
    fireEvent.keyDown(box, { key: 'Enter' });
    await settled();
    expect(pathField().value).toBe('/home/u/Music');
    fireEvent.keyDown(box, { key: 'Enter' });
    await settled();
    expect(pathField().value).toBe('/home/u/Music/Live');
    // An empty folder has nothing to go into: Enter chooses it.
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(onChoose).toHaveBeenCalledWith('/home/u/Music/Live');
    fireEvent.keyDown(box, { key: 'Backspace' });
    await settled();
    expect(pathField().value).toBe('/home/u/Music');
    fireEvent.keyDown(box, { key: 'Escape' });
    expect(onCancel).toHaveBeenCalledTimes(1);
  });

  it('goes to a typed path, says plainly what it cannot open, and chooses what is shown or typed', async () => {
    const { onChoose, onCancel } = await open();
    fireEvent.change(pathField(), { target: { value: '/home/u/Nope' } });
    fireEvent.keyDown(pathField(), { key: 'Enter' });
    await settled();
    expect(screen.getByRole('alert').textContent).toBe('/home/u/Nope is not a folder');
    expect(options()[0]).toBe('Music *');

    // The highlight starts on the first folder that can be opened.
    fireEvent.change(pathField(), { target: { value: '/srv' } });
    fireEvent.keyDown(pathField(), { key: 'Enter' });
    await settled();
    expect(options()).toEqual(["lockedcan't open", 'share *']);

    fireEvent.change(pathField(), { target: { value: '/home/u/Music/' } });
    fireEvent.click(screen.getByRole('button', { name: 'Choose' }));
    await settled();
    expect(onChoose).toHaveBeenCalledWith('/home/u/Music');
    expect(screen.queryByRole('alert')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    fireEvent.click(document.querySelector('.modal-backdrop')!);
    expect(onCancel).toHaveBeenCalledTimes(2);
  });

  it('joins a sub-folder to its parent with one separator', () => {
    expect([childPath('/', 'home'), childPath('/home', 'u'), childPath('/home/', 'u')]).toEqual(['/home', '/home/u', '/home/u']);
  });
});
