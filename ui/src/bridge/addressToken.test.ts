// The token in the page's address: read once, then kept out of the address (jsdom's window).
import { afterEach, describe, expect, it } from 'vitest';
import { takeToken } from './loopbackTransport';

function openAt(address: string) {
  window.history.replaceState(null, '', address);
}

describe('takeToken', () => {
  afterEach(() => {
    window.sessionStorage.clear();
    openAt('/');
  });

  it('takes the token out of the address and keeps the rest of the fragment', () => {
    const cases: [string, string, string][] = [
      // address, token, address after
      ['/#token=abc123', 'abc123', '/'],
      ['/index.html?x=1#token=a%2Bb&host=window', 'a+b', '/index.html?x=1#host=window'],
      ['/#host=window&token=t0k', 't0k', '/#host=window'],
    ];
    for (const [address, token, after] of cases) {
      openAt(address);
      const before = window.history.length;
      expect(takeToken(window)).toBe(token);
      expect(`${window.location.pathname}${window.location.search}${window.location.hash}`).toBe(after);
      expect(window.history.length).toBe(before); // replaced, not a new entry holding the token
      expect(window.location.href).not.toContain('token');
    }
  });

  it('carries on after a reload, whose address no longer has the token', () => {
    openAt('/#token=first');
    expect(takeToken(window)).toBe('first');
    // The reload: same tab, address without the token.
    expect(takeToken(window)).toBe('first');
    // A new address with a token wins over the kept one.
    openAt('/#token=second');
    expect(takeToken(window)).toBe('second');
    expect(takeToken(window)).toBe('second');
  });

  it('is empty when neither the address nor the tab has a token', () => {
    openAt('/#host=window');
    expect(takeToken(window)).toBe('');
    expect(window.location.hash).toBe('#host=window');
  });
});
