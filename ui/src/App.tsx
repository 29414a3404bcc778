export function App() {
  return <h1>Dustwick</h1>;
}
