import { useHostSystem } from '../bridge/HostSystemContext';
import { ToolIcon } from '../components/ToolIcon';
import { TOOLS, toolBlurb, type ToolId } from './tools';

export function HomeScreen({ onOpen }: { onOpen: (tool: ToolId) => void }) {
  const system = useHostSystem();
  return (
    <div className="home">
      <div className="home-intro">
        <h1 tabIndex={-1}>What would you like to tidy?</h1>
        <p>Everything runs on this device. Nothing is deleted until you've seen it and said so.</p>
      </div>
      <div className="home-grid">
        {TOOLS.map((tool) => (
          <button key={tool.id} type="button" className="home-card" onClick={() => onOpen(tool.id)}>
            <ToolIcon tool={tool.id} size={26} />
            <span className="home-card-name">{tool.cardName}</span>{' '}
            <span className="home-card-blurb">{toolBlurb(tool, system)}</span>
          </button>
        ))}
      </div>
    </div>
  );
}
