"""The tray icon of a process as a tray host reads it (the status-notifier item and its menu), and
the tray host itself, started and stopped by the checks."""

import os
import subprocess

from gi.repository import Gio, GLib

ITEM_INTERFACE = 'org.kde.StatusNotifierItem'
MENU_INTERFACE = 'com.canonical.dbusmenu'


class SessionBus:
    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def call(self, name, path, interface, method, params=None, reply=None):
        result = self.bus.call_sync(name, path, interface, method, params,
                                    GLib.VariantType(reply) if reply else None,
                                    Gio.DBusCallFlags.NONE, 5000, None)
        return result.unpack() if result is not None else None

    def _bus(self, method, params=None, reply=None):
        return self.call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus', method,
                         params, reply)

    def names_of(self, pid):
        names = []
        for name in self._bus('ListNames', reply='(as)')[0]:
            if not name.startswith(':'):
                continue
            try:
                owner = self._bus('GetConnectionUnixProcessID', GLib.Variant('(s)', (name,)), '(u)')[0]
            except GLib.Error:
                continue
            if owner == pid:
                names.append(name)
        return names

    def has_name(self, name):
        return self._bus('NameHasOwner', GLib.Variant('(s)', (name,)), '(b)')[0]


class TrayItem:
    PATH = '/org/ayatana/NotificationItem/main'

    def __init__(self, bus, name):
        self.bus = bus
        self.name = name

    @classmethod
    def of_process(cls, bus, pid):
        for name in bus.names_of(pid):
            try:
                bus.call(name, cls.PATH, 'org.freedesktop.DBus.Properties', 'Get',
                         GLib.Variant('(ss)', (ITEM_INTERFACE, 'Id')), '(v)')
            except GLib.Error:
                continue
            return cls(bus, name)
        return None

    def prop(self, key):
        return self.bus.call(self.name, self.PATH, 'org.freedesktop.DBus.Properties', 'Get',
                             GLib.Variant('(ss)', (ITEM_INTERFACE, key)), '(v)')[0]

    def menu_path(self):
        return self.prop('Menu')

    def entries(self):
        """The top-level menu entries: (dbusmenu id, properties) in order."""
        _, layout = self.bus.call(self.name, self.menu_path(), MENU_INTERFACE, 'GetLayout',
                                  GLib.Variant('(iias)', (0, -1, [])), '(u(ia{sv}av))')
        return [(child[0], child[1]) for child in layout[2]]

    def click(self, label):
        for item_id, props in self.entries():
            if props.get('label') == label:
                self.bus.call(self.name, self.menu_path(), MENU_INTERFACE, 'Event',
                              GLib.Variant('(isvu)', (item_id, 'clicked', GLib.Variant('i', 0), 0)))
                return
        raise AssertionError(f'no tray menu entry {label!r}')


class TrayHost:
    """tray_host.py on the session bus: while it runs, a registered tray icon counts as shown."""
    NAME = 'org.kde.StatusNotifierWatcher'
    PATH = '/StatusNotifierWatcher'

    def __init__(self, bus):
        self.bus = bus
        self.proc = None

    def start(self):
        script = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'tray_host.py')
        self.proc = subprocess.Popen(['/usr/bin/python3', script], stdout=subprocess.PIPE, text=True)
        if self.proc.stdout.readline().strip() != 'ready':
            raise SystemExit('the tray host did not start')

    def stop(self):
        """Ends the host; its name leaves the bus as a host that goes away would."""
        if self.proc is not None:
            self.proc.terminate()
            self.proc.wait()
            self.proc = None

    def shows(self, item):
        """Whether the host has taken the icon of `item` (a TrayItem)."""
        items = self.bus.call(self.NAME, self.PATH, 'org.freedesktop.DBus.Properties', 'Get',
                              GLib.Variant('(ss)', (self.NAME, 'RegisteredStatusNotifierItems')), '(v)')[0]
        return any(entry.split('/', 1)[0] == item.name for entry in items)
