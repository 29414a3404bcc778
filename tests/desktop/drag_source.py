"""A small window at the screen's top-left corner that offers one folder for dragging.

    drag_source.py FOLDER

Prints "ready X Y" (the window's centre) once it is on screen.
"""

import sys

import gi

gi.require_version('Gtk', '3.0')
gi.require_version('Gdk', '3.0')
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def main():
    uri = GLib.filename_to_uri(sys.argv[1], None)
    window = Gtk.Window(title='drag source')
    window.set_default_size(200, 100)
    window.move(0, 0)
    box = Gtk.EventBox()
    box.add(Gtk.Label(label='folder'))
    window.add(box)
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    box.drag_source_add_uri_targets()
    box.connect('drag-data-get', lambda widget, context, data, info, time: data.set_uris([uri]))
    window.connect('destroy', Gtk.main_quit)

    def on_mapped(*_):
        x, y = window.get_position()
        width, height = window.get_size()
        print(f'ready {x + width // 2} {y + height // 2}', flush=True)

    window.connect('map-event', on_mapped)
    window.show_all()
    Gtk.main()


if __name__ == '__main__':
    main()
