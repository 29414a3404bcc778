// The settings as the screen holds them: read once when shown, and saved whole
// at every change. Saves go out one after another, each built on the record
// the previous change left, so two quick changes both reach the file.

import { useCallback, useEffect, useRef, useState } from 'react';
import type { Backend } from '../../bridge/backend';
import type { Settings } from '../../bridge/records';
import { withSetting } from './settingsChoices';

export const SAVED_FLASH_MS = 1500;

export function useSettingsRecord(backend: Backend, onSaved?: (settings: Settings) => void) {
  const [settings, setSettings] = useState<Settings | null>(null);
  const [saved, setSaved] = useState(false);
  // The record as last changed, read by the next change before React re-renders.
  const held = useRef<Settings | null>(null);
  const waiting = useRef<Settings[]>([]);
  const sending = useRef(false);
  const flash = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const live = useRef(true);
  const savedHandler = useRef(onSaved);
  savedHandler.current = onSaved;

  useEffect(() => {
    live.current = true;
    backend.getSettings().then(
      (loaded) => {
        if (!live.current || held.current) return;
        held.current = loaded;
        setSettings(loaded);
      },
      () => {
        // The screen stays on "Loading settings…".
      },
    );
    return () => {
      live.current = false;
      clearTimeout(flash.current);
    };
  }, [backend]);

  // One save at a time, in the order of the changes; the first goes out at once.
  const sendNext = useCallback(() => {
    if (sending.current) return;
    const next = waiting.current.shift();
    if (!next) return;
    sending.current = true;
    backend
      .saveSettings(next)
      .then(
        () => {
          // The frame hears of every saved record, also one that lands after the screen was left.
          savedHandler.current?.(next);
          if (!live.current) return;
          setSaved(true);
          clearTimeout(flash.current);
          flash.current = setTimeout(() => setSaved(false), SAVED_FLASH_MS);
        },
        () => {
          // A failed save says nothing; the screen keeps showing the new value.
        },
      )
      .finally(() => {
        sending.current = false;
        sendNext();
      });
  }, [backend]);

  const change = useCallback(
    <K extends keyof Settings>(key: K, value: Settings[K]) => {
      if (!held.current) return;
      const next = withSetting(held.current, key, value);
      held.current = next;
      setSettings(next);
      waiting.current.push(next);
      sendNext();
    },
    [sendNext],
  );

  return { settings, saved, change };
}
