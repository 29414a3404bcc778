"""The program's windows as the X server sees them (there is no window manager under Xvfb)."""

import subprocess

from Xlib import X, display, error, protocol


class Screen:
    def __init__(self):
        self.display = display.Display()
        self.root = self.display.screen().root
        self._atoms = {}

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = self.display.intern_atom(name)
        return self._atoms[name]

    def size(self):
        s = self.display.screen()
        return s.width_in_pixels, s.height_in_pixels

    def _text(self, window, name):
        prop = window.get_full_property(self.atom(name), X.AnyPropertyType)
        if not prop:
            return None
        value = prop.value
        return value.decode(errors='replace') if isinstance(value, bytes) else str(value)

    def windows_of(self, pid):
        found = []
        for window in self.root.query_tree().children:
            # Windows of other programs (an earlier copy shutting down) may vanish mid-listing.
            try:
                prop = window.get_full_property(self.atom('_NET_WM_PID'), X.AnyPropertyType)
            except (error.BadWindow, error.BadDrawable):
                continue
            if prop and prop.value[0] == pid:
                found.append(window)
        return found

    def window_with_role(self, pid, role):
        for window in self.windows_of(pid):
            try:
                if self._text(window, 'WM_WINDOW_ROLE') == role:
                    return window
            except (error.BadWindow, error.BadDrawable):
                continue
        return None

    def window_titled(self, pid, title):
        for window in self.windows_of(pid):
            try:
                if self.title(window) == title and self.viewable(window):
                    return window
            except (error.BadWindow, error.BadDrawable):
                continue
        return None

    def popup_menus(self):
        """The menus on screen, of any program (a context menu, a tray menu)."""
        menu_type = self.atom('_NET_WM_WINDOW_TYPE_POPUP_MENU')
        found = []
        for window in self.root.query_tree().children:
            try:
                if not self.viewable(window):
                    continue
                prop = window.get_full_property(self.atom('_NET_WM_WINDOW_TYPE'), X.AnyPropertyType)
            except (error.BadWindow, error.BadDrawable):
                continue
            if prop and menu_type in prop.value:
                found.append(window)
        return found

    def title(self, window):
        return self._text(window, '_NET_WM_NAME')

    def viewable(self, window):
        return window.get_attributes().map_state == X.IsViewable

    def geometry(self, window):
        g = window.get_geometry()
        origin = window.translate_coords(self.root, 0, 0)
        return -origin.x, -origin.y, g.width, g.height

    def minimum_size(self, window):
        hints = window.get_wm_normal_hints()
        return hints.min_width, hints.min_height

    def has_icon(self, window):
        prop = window.get_full_property(self.atom('_NET_WM_ICON'), X.AnyPropertyType)
        return bool(prop and len(prop.value) > 2)

    def request_close(self, window):
        """What the title bar's close button does: a WM_DELETE_WINDOW message to the window."""
        event = protocol.event.ClientMessage(
            window=window, client_type=self.atom('WM_PROTOCOLS'),
            data=(32, [self.atom('WM_DELETE_WINDOW'), X.CurrentTime, 0, 0, 0]))
        window.send_event(event)
        self.display.flush()

    def screenshot(self, window, path):
        subprocess.run(['import', '-window', hex(window.id), path], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def colour_count(self, path):
        out = subprocess.run(['identify', '-format', '%k', path], check=True, capture_output=True, text=True)
        return int(out.stdout.strip() or 0)
