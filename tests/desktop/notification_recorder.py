"""A notification service on the session bus that records every notification it is given.

    notification_recorder.py LOG

Owns org.freedesktop.Notifications, appends one JSON line per Notify call to LOG (with the icon
and the desktop entry the sender named, and the process id of the sender), and prints "ready"
once the name is taken.
"""

import json
import sys

from gi.repository import Gio, GLib

INTERFACE = '''
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>
'''


def main():
    log_path = sys.argv[1]
    loop = GLib.MainLoop()
    counter = [0]

    def on_call(connection, sender, path, interface, method, params, invocation):
        if method == 'Notify':
            app_name, _, icon, summary, body, _, hints, _ = params.unpack()
            counter[0] += 1
            pid = connection.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                                       'GetConnectionUnixProcessID', GLib.Variant('(s)', (sender,)),
                                       GLib.VariantType('(u)'), Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
            with open(log_path, 'a') as log:
                log.write(json.dumps({'app': app_name, 'summary': summary, 'body': body, 'icon': icon,
                                      'desktop_entry': hints.get('desktop-entry'), 'pid': pid}) + '\n')
            invocation.return_value(GLib.Variant('(u)', (counter[0],)))
        elif method == 'GetCapabilities':
            invocation.return_value(GLib.Variant('(as)', (['body'],)))
        elif method == 'GetServerInformation':
            invocation.return_value(GLib.Variant('(ssss)', ('recorder', 'tests', '1', '1.2')))
        else:
            invocation.return_value(None)

    def on_bus(connection, name):
        info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
        connection.register_object('/org/freedesktop/Notifications', info, on_call, None, None)

    def on_name(connection, name):
        print('ready', flush=True)

    Gio.bus_own_name(Gio.BusType.SESSION, 'org.freedesktop.Notifications', Gio.BusNameOwnerFlags.NONE,
                     on_bus, on_name, lambda *_: loop.quit())
    loop.run()


if __name__ == '__main__':
    main()
