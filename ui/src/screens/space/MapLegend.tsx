// What the map's colours mean: the kinds of files, folders drawn whole, and with the overlay on,
// what Dustwick can clean.

import { FILE_KINDS, FOLDER_COLOUR, MARKS, SMALLER_COLOUR } from './spaceTree';

export function MapLegend({ overlay }: { overlay: boolean }) {
  const entries = [
    ...(overlay ? MARKS.map((m) => ({ name: m.name, colour: m.colour })) : []),
    ...FILE_KINDS.map((k) => ({ name: k.name, colour: k.colour })),
    { name: 'Folder (go in to see inside)', colour: FOLDER_COLOUR },
    { name: 'Smaller items', colour: SMALLER_COLOUR },
  ];
  return (
    <ul className="space-legend" aria-label="Colours on the map">
      {entries.map((e) => (
        <li key={e.name}>
          <span className="space-swatch" style={{ background: e.colour }} aria-hidden="true" />
          {e.name}
        </li>
      ))}
    </ul>
  );
}
