"""The installed desktop program as a user starts it from the menu: `dustwick` found on PATH.

    installed_window.py DESKTOP_ENTRY SCREENSHOT

Run under Xvfb with a session bus of its own. Starts `dustwick` in a scratch home, and checks
its window (titled "Dustwick", its class the one the menu entry names, with an icon), its tray
icon (named for the installed icon), then quits it from the tray. Prints one PASS or FAIL line
per check and a screenshot of the window to SCREENSHOT.
"""

import configparser
import os
import shutil
import sys
import tempfile
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'desktop'))

from harness.program import Program, wait_until  # noqa: E402
from harness.tray import SessionBus, TrayItem  # noqa: E402
from harness.x11 import Screen  # noqa: E402


def menu_entry(path):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(path)
    return parser['Desktop Entry']


def main():
    entry_path, screenshot = sys.argv[1], sys.argv[2]
    entry = menu_entry(entry_path)
    desktop_id = os.path.basename(entry_path)[:-len('.desktop')]
    binary = shutil.which(entry['Exec'].split()[0])
    work = tempfile.mkdtemp(prefix='dustwick-installed-')
    screen = Screen()
    bus = SessionBus()
    results = []
    state = {}

    def check(name, body):
        try:
            body()
        except Exception as error:  # one failed check must not hide the others
            results.append(False)
            print(f'FAIL {name}: {error}', flush=True)
            if not isinstance(error, AssertionError):
                traceback.print_exc()
        else:
            results.append(True)
            print(f'PASS {name}', flush=True)

    def the_menu_entry_starts_the_installed_program():
        assert binary == '/usr/bin/dustwick', binary
        state['program'] = Program(binary, work)

    def window_titled_dustwick():
        program = state['program']
        window = wait_until(lambda: screen.window_titled(program.pid, 'Dustwick'), 30, 'a window titled Dustwick')
        state['window'] = window
        wm_class = window.get_wm_class()
        assert wm_class and entry['StartupWMClass'] in wm_class, (wm_class, entry['StartupWMClass'])
        assert screen.has_icon(window), 'the window has no icon'

        def drawn():
            screen.screenshot(window, screenshot)
            return screen.colour_count(screenshot) > 500
        wait_until(drawn, 30, 'the page drawn in the window', interval=0.3)

    def tray_icon_is_the_installed_icon():
        program = state['program']
        tray = wait_until(lambda: TrayItem.of_process(bus, program.pid), 10, 'the tray icon on the bus')
        assert tray.prop('IconName') == desktop_id, tray.prop('IconName')
        assert tray.prop('Title') == 'Dustwick', tray.prop('Title')
        state['tray'] = tray

    def quit_from_the_tray_ends_it():
        program = state['program']
        state['tray'].click('Quit Dustwick')
        assert program.wait_exit() == 0, program.stderr()

    try:
        check('the menu entry starts /usr/bin/dustwick', the_menu_entry_starts_the_installed_program)
        if 'program' in state:
            check('the installed dustwick shows a window titled "Dustwick" with its class and icon, the page drawn',
                  window_titled_dustwick)
            check('its tray icon is the installed icon, by name', tray_icon_is_the_installed_icon)
            if 'tray' in state:
                check('"Quit Dustwick" in the tray ends it with 0', quit_from_the_tray_ends_it)
    finally:
        if 'program' in state:
            state['program'].stop()
        shutil.rmtree(work, ignore_errors=True)
    return 0 if all(results) else 1


if __name__ == '__main__':
    sys.exit(main())
