import { ResultsBar } from '../../components/ResultsBar';

export function SettingsScreen() {
  return <ResultsBar title="Settings" />;
}
