// The system the back end runs on, asked once by the frame and read by whatever words depend on
// it. Null until the answer arrives (or when none comes): the words then fit either system.

import { createContext, useContext } from 'react';
import type { HostSystem } from './records';

const HostSystemContext = createContext<HostSystem | null>(null);

export const HostSystemProvider = HostSystemContext.Provider;

export function useHostSystem(): HostSystem | null {
  return useContext(HostSystemContext);
}
