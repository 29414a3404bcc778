"""A minimal tray host on the session bus: a status-notifier watcher that takes every item.

    tray_host.py

Owns org.kde.StatusNotifierWatcher, accepts every RegisterStatusNotifierItem and reports a
host as registered, so a tray icon counts as shown. Prints "ready" once the name is taken and
ends on SIGTERM, which drops the name as a tray host that goes away would.
"""

import signal

from gi.repository import Gio, GLib

NAME = 'org.kde.StatusNotifierWatcher'
PATH = '/StatusNotifierWatcher'
INTERFACE = '''
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
'''


def main():
    loop = GLib.MainLoop()
    items = []

    def on_call(connection, sender, path, interface, method, params, invocation):
        # The reply goes out before the item is listed: whoever sees it listed may take it that
        # the item has been told.
        invocation.return_value(None)
        if method == 'RegisterStatusNotifierItem':
            (item,) = params.unpack()
            # Items register by object path; the sender names the connection that owns it.
            entry = item if item.startswith(':') else sender + item
            items.append(entry)
            connection.emit_signal(None, PATH, NAME, 'StatusNotifierItemRegistered', GLib.Variant('(s)', (entry,)))

    def on_property(connection, sender, path, interface, name):
        if name == 'RegisteredStatusNotifierItems':
            return GLib.Variant('as', items)
        if name == 'IsStatusNotifierHostRegistered':
            return GLib.Variant('b', True)
        return GLib.Variant('i', 0)

    def on_bus(connection, name):
        info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
        connection.register_object(PATH, info, on_call, on_property, None)

    def on_name(connection, name):
        print('ready', flush=True)

    Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, on_bus, on_name, lambda *_: loop.quit())
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    loop.run()


if __name__ == '__main__':
    main()
