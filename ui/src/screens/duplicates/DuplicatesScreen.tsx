import { ResultsBar } from '../../components/ResultsBar';

export function DuplicatesScreen() {
  return <ResultsBar title="Duplicate Finder" />;
}
