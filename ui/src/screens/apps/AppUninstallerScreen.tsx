import { ResultsBar } from '../../components/ResultsBar';

export function AppUninstallerScreen() {
  return <ResultsBar title="App Uninstaller" />;
}
