import { LogoMark } from '../components/LogoMark';
import { ToolIcon } from '../components/ToolIcon';
import { TOOLS, type ScreenId, type ToolId } from './tools';

interface SidebarProps {
  screen: ScreenId;
  onHome: () => void;
  onTool: (tool: ToolId) => void;
}

export function Sidebar({ screen, onHome, onTool }: SidebarProps) {
  return (
    <aside className="sidebar">
      <button type="button" className="brand" aria-label="Dustwick" onClick={onHome}>
        <LogoMark size={28} />
        <span>Dustwick</span>
      </button>
      <nav className="nav" aria-label="Tools">
        {TOOLS.map((tool) => (
          <button
            key={tool.id}
            type="button"
            className={tool.id === screen ? 'nav-item active' : 'nav-item'}
            aria-current={tool.id === screen ? 'page' : undefined}
            onClick={() => onTool(tool.id)}
          >
            <ToolIcon tool={tool.id} size={17} />
            {tool.sidebarLabel}
          </button>
        ))}
      </nav>
    </aside>
  );
}
