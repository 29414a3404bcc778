import type { Backend } from '../../bridge/backend';
import { SettingRow } from './SettingRow';
import { updateRowView } from './updateRow';
import { useUpdateRow } from './useUpdateRow';

export function UpdateRow({ backend }: { backend: Backend }) {
  const { state, inPlace, linkFailure, check, install } = useUpdateRow(backend);
  const view = updateRowView(state, inPlace);
  const { button } = view;
  return (
    <>
      <SettingRow title={view.title} description={view.description}>
        <button
          type="button"
          className={`btn btn-${button.kind}`}
          disabled={button.disabled}
          onClick={() => void (button.action === 'install' ? install() : check())}
        >
          {button.label}
        </button>
      </SettingRow>
      {linkFailure !== null && (
        <p className="warn-note setting-note" role="alert">
          {linkFailure}
        </p>
      )}
    </>
  );
}
