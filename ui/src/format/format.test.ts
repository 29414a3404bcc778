import { describe, expect, it } from 'vitest';
import {
  categoryColour,
  countOf,
  errorMessage,
  fileName,
  formatAge,
  formatBytes,
  parentFolder,
  spaceEquivalents,
} from './format';
import { binName } from './systemWords';

describe('formatting rules', () => {
  it.each([
    ['formatBytes', () => formatBytes(0), '0 B'],
    ['formatBytes', () => formatBytes(1023), '1023 B'],
    ['formatBytes', () => formatBytes(1024), '1.00 KB'],
    ['formatBytes', () => formatBytes(1536), '1.50 KB'],
    ['formatBytes', () => formatBytes(10_485_760), '10.0 MB'],
    ['formatBytes', () => formatBytes(524_288_000), '500 MB'],
    ['formatBytes', () => formatBytes(536_870_912), '512 MB'],
    ['formatBytes', () => formatBytes(2_147_483_648), '2.00 GB'],
    ['formatBytes: unit chosen before rounding', () => formatBytes(1_048_575), '1024 KB'],
    ['formatBytes: stays in TB', () => formatBytes(2048 * 2 ** 40), '2048 TB'],
    ['formatAge', () => formatAge(null), 'unknown'],
    ['formatAge', () => formatAge(undefined), 'unknown'],
    ['formatAge', () => formatAge(0), 'today'],
    ['formatAge', () => formatAge(1), '1 day ago'],
    ['formatAge', () => formatAge(29), '29 days ago'],
    ['formatAge', () => formatAge(30), '1 month ago'],
    ['formatAge', () => formatAge(180), '6 months ago'],
    ['formatAge', () => formatAge(719), '23 months ago'],
    ['formatAge', () => formatAge(720), '1 year ago'],
    ['formatAge', () => formatAge(800), '2 years ago'],
    ['fileName', () => fileName('C:\\Users\\me\\AppData\\Local\\Temp\\a.tmp'), 'a.tmp'],
    ['fileName', () => fileName('/home/me/Videos/clip.mp4'), 'clip.mp4'],
    ['fileName: trailing separator keeps the path', () => fileName('C:\\Temp\\'), 'C:\\Temp\\'],
    ['parentFolder', () => parentFolder('\\\\?\\C:\\Users\\me\\clip.mp4'), '\\\\?\\C:\\Users\\me'],
    ['parentFolder', () => parentFolder('/home/me/clip.mp4'), '/home/me'],
    ['parentFolder: separator at the start', () => parentFolder('/clip.mp4'), '/clip.mp4'],
    ['parentFolder: no separator', () => parentFolder('clip.mp4'), 'clip.mp4'],
    ['categoryColour', () => [0, 1, 2, 3, 4, 9].map(categoryColour).join(' '), '#54A84B #3E8FD0 #B8892A #A46FD6 #54A84B #3E8FD0'],
    ['errorMessage: text', () => errorMessage('operation cancelled'), 'operation cancelled'],
    ['errorMessage: error object', () => errorMessage(new Error('disk gone')), 'disk gone'],
    ['errorMessage: anything else', () => errorMessage({ code: 5 }), 'Something went wrong. Please try again.'],
    ['errorMessage: nothing', () => errorMessage(undefined), 'Something went wrong. Please try again.'],
    ['binName', () => [binName('linux'), binName('windows'), binName(null)].join('; '), 'Trash; Recycle Bin; Trash or Recycle Bin'],
    ['countOf: singular only for 1', () => [0, 1, 2, 2418].map((n) => countOf(n, 'item', 'items')).join('; '), '0 items; 1 item; 2 items; 2,418 items'],
  ])('%s', (_name, run, expected) => {
    expect(run()).toBe(expected);
  });

  it('space equivalents round to the nearest whole number, down to 0', () => {
    expect(spaceEquivalents(0)).toEqual({ photos: 0, videoMinutes: 0, songs: 0, apps: 0 });
    expect(spaceEquivalents(4096)).toEqual({ photos: 0, videoMinutes: 0, songs: 0, apps: 0 });
    expect(spaceEquivalents(2_147_483_648)).toEqual({ photos: 410, videoMinutes: 33, songs: 386, apps: 8 });
  });
});
