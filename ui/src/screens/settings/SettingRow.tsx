import type { ReactNode } from 'react';

interface SettingRowProps {
  title: string;
  description?: ReactNode;
  children: ReactNode;
}

/** A titled row with its description at the left and its control at the right. */
export function SettingRow({ title, description, children }: SettingRowProps) {
  return (
    <div className="setting-row">
      <div className="setting-text">
        <span className="setting-title">{title}</span>
        {description !== undefined && <span className="setting-desc">{description}</span>}
      </div>
      {children}
    </div>
  );
}

export function SettingsGroup({ heading, children }: { heading: string; children: ReactNode }) {
  return (
    <section className="settings-group" aria-label={heading}>
      <h2 className="settings-heading">{heading}</h2>
      {children}
    </section>
  );
}

interface ChoiceListProps {
  label: string;
  value: string;
  choices: readonly { value: string; label: string }[];
  onChoose: (value: string) => void;
}

export function ChoiceList({ label, value, choices, onChoose }: ChoiceListProps) {
  return (
    <select className="select" aria-label={label} value={value} onChange={(e) => onChoose(e.target.value)}>
      {choices.map((c) => (
        <option key={c.value} value={c.value}>
          {c.label}
        </option>
      ))}
    </select>
  );
}
