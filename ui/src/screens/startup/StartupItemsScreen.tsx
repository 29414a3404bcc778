import { ResultsBar } from '../../components/ResultsBar';

export function StartupItemsScreen() {
  return <ResultsBar title="Startup Items" />;
}
