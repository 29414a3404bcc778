import { ResultsBar } from '../../components/ResultsBar';

export function LargeFilesScreen() {
  return <ResultsBar title="Large & Old Files" />;
}
