"""The desktop program's tests: the real program under Xvfb, with a session bus of its own.

    run_desktop_suite.py BUILD_DIR

Runs `dustwick` (the shipped program) for the window, close and tray-open checks,
`dustwick-desktop-probe` (the same program with a page probe, two test commands, quick
scheduled scans and an updater pointed at a local site) for everything that must be seen from
inside the page, and `dustwick-web` for its notifications over the session bus. A minimal tray
host (tray_host.py) runs on the private bus for the checks that hide the window, and is stopped
for those that need none. Screenshots go to BUILD_DIR/desktop-screenshots.
Prints one line per check and ends with "N passed, N failed".
"""

import json
import os
import shutil
import subprocess
import sys
import time
import traceback
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness.program import Program, wait_until  # noqa: E402
from harness.release_site import ReleaseSite  # noqa: E402
from harness.tray import SessionBus, TrayHost, TrayItem  # noqa: E402
from harness.x11 import Screen  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ALL_SETTINGS = {
    'scheduleEnabled': False, 'intervalHours': 168, 'thresholdBytes': 2147483648, 'launchAtLogin': False,
    'minimiseToTray': True, 'defaultCleanMode': 'trash', 'telemetryEnabled': True, 'autoCheckUpdates': True,
}


SWITCHED_OFF = 'Updates are switched off in this build of Dustwick. New versions are on the Dustwick web site.'
CLUTTER = 'Clutter is building up'


class Context:
    def __init__(self, build_dir):
        self.dustwick = os.path.join(build_dir, 'src', 'shell', 'dustwick')
        self.dustwick_web = os.path.join(build_dir, 'src', 'shell', 'dustwick-web')
        self.probe = os.path.join(build_dir, 'tests', 'desktop', 'dustwick-desktop-probe')
        self.work = os.path.join(build_dir, 'desktop-tests')
        self.shots = os.path.join(build_dir, 'desktop-screenshots')
        for folder in (self.work, self.shots):
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
        self.screen = Screen()
        self.bus = SessionBus()
        self.host = TrayHost(self.bus)
        self.passed = 0
        self.failed = 0
        self.measurements = []

    def check(self, name, body):
        try:
            body()
        except Exception as error:  # a failed check must not stop the others
            self.failed += 1
            print(f'FAIL {name}: {error}', flush=True)
            if not isinstance(error, AssertionError):
                traceback.print_exc()
        else:
            self.passed += 1
            print(f'PASS {name}', flush=True)

    def measure(self, what, value):
        self.measurements.append((what, value))
        print(f'MEASURE {what}: {value}', flush=True)

    def main_window(self, program, timeout=20):
        def shown():
            window = self.screen.window_with_role(program.pid, 'main')
            return window if window is not None and self.screen.viewable(window) else None
        return wait_until(shown, timeout, 'the main window on screen')

    def wait_hidden(self, window):
        wait_until(lambda: not self.screen.viewable(window), 10, 'the main window to be hidden')

    def tray(self, program):
        return wait_until(lambda: TrayItem.of_process(self.bus, program.pid), 10, 'the tray icon on the bus')

    def tray_shown(self, program):
        """The program's tray icon, once the tray host has taken it and the program has heard so."""
        tray = self.tray(program)
        wait_until(lambda: self.host.shows(tray), 10, 'the tray host to show the icon')
        # The host answered before listing the icon, and the program serves its bus in order:
        # once it answers this call it has read the host's answer too.
        tray.prop('Id')
        return tray


# --- helpers -----------------------------------------------------------------------------------


def process_tree(pid):
    children = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/stat') as f:
                ppid = int(f.read().rsplit(')', 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    tree = [pid]
    for p in tree:
        tree.extend(children.get(p, []))
    return tree


def pss_kib(pid):
    try:
        with open(f'/proc/{pid}/smaps_rollup') as f:
            for line in f:
                if line.startswith('Pss:'):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def command_name(pid):
    try:
        with open(f'/proc/{pid}/comm') as f:
            return f.read().strip()
    except OSError:
        return '?'


def tree_memory(pid):
    parts = [(command_name(p), pss_kib(p)) for p in process_tree(pid)]
    total = sum(kib for _, kib in parts)
    return f'{total / 1024:.0f} MiB (' + ', '.join(f'{name} {kib / 1024:.0f}' for name, kib in parts) + ')'


def is_reply(call_id):
    return lambda r: r.get('kind') == 'reply' and r['args'][0] == call_id


def is_event(name):
    return lambda r: r.get('kind') == 'event' and r['args'][0] == name


def is_message(command):
    return lambda r: r.get('kind') == 'message' and r['message'].get('cmd') == command


def recorded_notifications(log, pid):
    """What the notification recorder was given by the process `pid`."""
    if not os.path.exists(log):
        return []
    with open(log) as f:
        return [note for note in map(json.loads, f) if note['pid'] == pid]


def size_text(total):
    """The scheduled-scan notification's size text: GB with one decimal from 2^30 bytes, else MB."""
    gib, mib = 1 << 30, 1 << 20
    if total >= gib:
        tenths = (total // gib) * 10 + ((total % gib) * 10 + gib // 2) // gib
        return f'{tenths // 10}.{tenths % 10} GB'
    return f'{(total + mib // 2) // mib} MB'


def clutter_body(total):
    return f'Dustwick found {size_text(total)} that could be cleaned up. Open the app to review it.'


# --- the shipped program ------------------------------------------------------------------------


def window_session(ctx):
    program = Program(ctx.dustwick, ctx.work)
    screen = ctx.screen
    state = {}

    def window_appears_with_the_page():
        window = ctx.main_window(program)
        state['window'] = window
        assert screen.title(window) == 'Dustwick', screen.title(window)
        x, y, width, height = screen.geometry(window)
        assert (width, height) == (1100, 720), (width, height)
        screen_width, screen_height = screen.size()
        assert (x, y) == ((screen_width - 1100) // 2, (screen_height - 720) // 2), ('not centred', x, y)
        assert screen.minimum_size(window) == (900, 620), screen.minimum_size(window)
        assert screen.has_icon(window), 'the window has no icon'
        shot = os.path.join(ctx.shots, 'main-window.png')

        def drawn():
            screen.screenshot(window, shot)
            return screen.colour_count(shot) > 500
        wait_until(drawn, 20, 'the page drawn in the window', interval=0.2)
        ctx.measure('start to page drawn, shipped program (screenshot polling)',
                    f'{time.monotonic() - program.started:.2f} s')
        ctx.measure('PSS of the whole process tree, shipped program', tree_memory(program.pid))

    def close_hides_with_no_settings_file_and_tray_opens_again():
        window = state['window']
        assert not os.path.exists(program.settings_path())
        tray = ctx.tray_shown(program)
        screen.request_close(window)
        ctx.wait_hidden(window)
        assert ctx.tray(program).name == tray.name  # answering over the bus: the process lives on
        assert program.alive()
        tray.click('Open Dustwick')
        wait_until(lambda: screen.viewable(window), 10, 'the window shown again')
        state['tray'] = tray

    def a_second_copy_runs_with_its_own_tray_icon():
        second = Program(ctx.dustwick, ctx.work)
        try:
            ctx.main_window(second)
            assert ctx.tray(second).name != state['tray'].name
        finally:
            second.stop()

    def close_exits_with_0_when_the_setting_is_off():
        settings = dict(ALL_SETTINGS, minimiseToTray=False)
        program.write_settings(settings)  # read afresh at the close, no restart
        screen.request_close(state['window'])
        assert program.wait_exit() == 0, program.stderr()
        assert not ctx.bus.has_name(state['tray'].name), 'the tray icon outlived the program'

    try:
        ctx.check('window appears titled Dustwick, 1100x720, min 900x620, centred, with its icon and the page drawn',
                  window_appears_with_the_page)
        ctx.check('close with no settings file hides the window; "Open Dustwick" shows it again',
                  close_hides_with_no_settings_file_and_tray_opens_again)
        ctx.check('a second copy runs beside the first with its own tray icon', a_second_copy_runs_with_its_own_tray_icon)
        ctx.check('close with minimiseToTray false ends the program with 0 and removes the tray icon',
                  close_exits_with_0_when_the_setting_is_off)
    finally:
        program.stop()


def tray_host_session(ctx):
    """A close hides the window only where the tray icon can bring it back. Stops the tray host."""
    screen = ctx.screen

    def host_leaving_brings_the_hidden_window_back():
        program = Program(ctx.dustwick, ctx.work)
        try:
            window = ctx.main_window(program)
            ctx.tray_shown(program)
            screen.request_close(window)
            ctx.wait_hidden(window)
            ctx.host.stop()
            wait_until(lambda: screen.viewable(window), 10, 'the window shown again')
            screen.request_close(window)  # no tray host now: the close quits
            assert program.wait_exit() == 0, program.stderr()
        finally:
            program.stop()

    def close_without_a_tray_host_ends_the_program_with_0():
        program = Program(ctx.dustwick, ctx.work)  # no settings file: minimiseToTray is on
        try:
            window = ctx.main_window(program)
            tray = ctx.tray(program)  # the icon is on the bus, but no host shows it
            assert not ctx.bus.has_name(TrayHost.NAME)
            screen.screenshot(window, os.path.join(ctx.shots, 'no-tray-host.png'))
            screen.request_close(window)
            assert program.wait_exit() == 0, program.stderr()
            assert not ctx.bus.has_name(tray.name), 'the tray icon outlived the program'
        finally:
            program.stop()

    ctx.check('the tray host leaving brings the hidden window back; the next close quits with 0',
              host_leaving_brings_the_hidden_window_back)
    ctx.check('with no tray host a close ends the program with 0, whatever minimiseToTray says',
              close_without_a_tray_host_ends_the_program_with_0)


# --- the probe build ----------------------------------------------------------------------------


def probe_session(ctx, notifications_log):
    program = Program(ctx.probe, ctx.work)
    screen = ctx.screen
    state = {}

    def page_renders():
        rendered = program.wait_for(lambda r: r.get('kind') == 'rendered', 'the first rendered page')
        assert 'What would you like to tidy?' in rendered['text'], rendered['text']
        document = program.find(lambda r: r.get('kind') == 'document')[0]
        assert document['secure'] is True and document['origin'] == 'dustwick://app', document
        ctx.measure('start to first rendered page (probe build)', f'{rendered["_seen"] - program.started:.2f} s')
        ctx.measure('PSS of the whole process tree after the first render (probe build)', tree_memory(program.pid))
        state['window'] = ctx.main_window(program)

    def no_software_gl_in_the_window_process():
        # Without a render device (as under Xvfb here) GDK's GLX and WebKit's EGL display would each
        # load Mesa's software renderer and LLVM into the window's own process; only the web
        # process, whose EGL display WebKit needs, may load them.
        if any(name.startswith('renderD') for name in (os.listdir('/dev/dri') if os.path.isdir('/dev/dri') else [])):
            return
        with open(f'/proc/{program.pid}/maps') as f:
            mapped = f.read()
        for library in ('libLLVM', 'swrast_dri', 'libGLX_mesa', 'libEGL_mesa'):
            assert library not in mapped, f'the window process mapped {library}'

    def reload_keys_and_the_browser_menu_do_nothing():
        window = state['window']
        documents = len(program.find(lambda r: r.get('kind') == 'document'))
        x, y, width, height = screen.geometry(window)
        subprocess.run(['xdotool', 'windowfocus', '--sync', str(window.id)], check=True)
        subprocess.run(['xdotool', 'key', 'F5', 'ctrl+r', 'ctrl+shift+r'], check=True)
        # A right click on the page's own background.
        subprocess.run(['xdotool', 'mousemove', str(x + width - 80), str(y + height - 40), 'click', '3'], check=True)
        time.sleep(1.5)  # long enough for a reload or a menu to show
        menus = screen.popup_menus()
        if menus:
            screen.screenshot(menus[0], os.path.join(ctx.shots, 'unwanted-context-menu.png'))
            subprocess.run(['xdotool', 'key', 'Escape'], check=True)
        assert not menus, 'the view opened its own context menu'
        assert len(program.find(lambda r: r.get('kind') == 'document')) == documents, 'the page was reloaded'

        # A text field keeps its editing menu.
        program.run_script("""
            const field = document.createElement('input');
            field.id = 'probe-field'; field.value = 'some text';
            field.style = 'position:fixed;left:300px;top:300px;width:200px;z-index:9';
            document.body.appendChild(field);""")
        time.sleep(0.3)
        subprocess.run(['xdotool', 'mousemove', str(x + 400), str(y + 310), 'click', '3'], check=True)
        try:
            menu = wait_until(screen.popup_menus, 5, "the text field's menu")[0]
            screen.screenshot(menu, os.path.join(ctx.shots, 'text-field-menu.png'))
        finally:
            subprocess.run(['xdotool', 'key', 'Escape'], check=True)
            program.run_script("document.getElementById('probe-field').remove();")
        wait_until(lambda: not screen.popup_menus(), 5, 'the menu to close')

    def command_round_trip():
        asked = program.wait_for(is_message('get_settings'), "the page's own get_settings call")
        own = program.wait_for(is_reply(asked['message']['id']), "the reply to the page's get_settings")
        assert own['args'][1]['ok']['minimiseToTray'] is True, own
        mark = program.mark()
        program.post(900001, 'get_settings')
        assert set(program.wait_reply(900001, mark)['ok']) == set(ALL_SETTINGS)
        program.post(900002, 'Scan_Junk')
        assert program.wait_reply(900002, mark) == {'error': 'Command Scan_Junk not found'}

    def worker_event_reaches_the_page():
        mark = program.mark()
        program.post(900010, 'probe_emit_from_worker')
        event = program.wait_for(is_event('probe-worker-event'), 'the worker event', mark)
        assert event['args'][1] == {'onUiThread': False}, event
        assert program.wait_reply(900010, mark) == {'ok': None}

    def shell_commands_answer():
        mark = program.mark()
        switched_off = {'error': SWITCHED_OFF}  # the test build carries no release key
        cases = [(900020, 'shell:check_update', switched_off),
                 (900021, 'shell:download_and_install', switched_off),
                 (900022, 'shell:nope', {'error': 'Command shell:nope not found'})]
        for call_id, command, _ in cases:
            program.post(call_id, command, {'version': '9.9.9'} if 'download' in command else {})
        for call_id, command, expected in cases:
            assert program.wait_reply(call_id, mark) == expected, command

    def saving_settings_registers_launch_at_login():
        mark = program.mark()
        program.post(900025, 'save_settings', {'newSettings': dict(ALL_SETTINGS, launchAtLogin=True)})
        assert program.wait_reply(900025, mark) == {'ok': None}
        entry = os.path.join(program.env['XDG_CONFIG_HOME'], 'autostart', 'dustwick.desktop')
        with open(entry) as f:
            text = f.read()
        assert f'Exec="{ctx.probe}"' in text, text
        # From the build, the entry shows the icon the build rendered, by its path.
        icons = [line[len('Icon='):] for line in text.splitlines() if line.startswith('Icon=')]
        assert len(icons) == 1 and icons[0].endswith('.svg') and os.path.isfile(icons[0]), text

    def notification_reaches_the_daemon():
        mark = program.mark()
        program.post(900030, 'probe_notify', {'title': 'Clutter is building up', 'body': 'There is 3.1 GB to clean.'})
        assert program.wait_reply(900030, mark) == {'ok': None}

        notes = wait_until(lambda: recorded_notifications(notifications_log, program.pid), 10,
                           'the notification at the daemon')
        # Run from the build, the notification shows the icon the build rendered, by its address,
        # and names no menu entry (only the installed program has one).
        icon = notes[0].get('icon', '')
        assert icon.startswith('file://') and os.path.isfile(urllib.parse.unquote(icon[len('file://'):])), icon
        assert notes == [{'app': 'Dustwick', 'summary': 'Clutter is building up', 'body': 'There is 3.1 GB to clean.',
                          'icon': icon, 'desktop_entry': None, 'pid': program.pid}], notes

    def scheduled_scan_notifies_and_the_page_shows_the_disk_cleaner():
        mark = program.mark()
        program.post(900035, 'save_settings', {'newSettings': dict(ALL_SETTINGS, scheduleEnabled=True, thresholdBytes=0)})
        assert program.wait_reply(900035, mark) == {'ok': None}
        event = program.wait_for(is_event('scheduled-scan'), 'scheduled-scan at the page', mark)
        total = event['args'][1]
        assert isinstance(total, int) and total >= 0, event

        def clutter():
            return [n for n in recorded_notifications(notifications_log, program.pid)
                    if n['body'].startswith('Dustwick found ')]
        notes = wait_until(clutter, 10, 'the scheduled-scan notification at the daemon')
        assert [{k: n[k] for k in ('app', 'summary', 'body', 'pid')} for n in notes] == \
            [{'app': 'Dustwick', 'summary': CLUTTER, 'body': clutter_body(total), 'pid': program.pid}], notes
        # The pass records itself after it has notified.
        last_scan = os.path.join(program.env['XDG_CONFIG_HOME'], 'Dustwick', 'last-scan')

        def recorded_pass():
            if not os.path.exists(last_scan):
                return None
            with open(last_scan) as f:
                return f.read().isdigit()
        wait_until(recorded_pass, 10, 'the pass recorded in last-scan')
        wait_until(lambda: 'Scan this device' in program.page_text(), 10, 'the Disk Cleaner screen')
        screen.screenshot(state['window'], os.path.join(ctx.shots, 'after-scheduled-scan.png'))
        program.post(900036, 'save_settings', {'newSettings': ALL_SETTINGS})
        assert program.wait_reply(900036, mark) == {'ok': None}

    def folder_dialog_answers_null_or_the_folder():
        chosen = os.path.join(program.scratch, 'home', 'Photos 2024')
        os.makedirs(chosen)
        mark = program.mark()
        program.post(900040, 'shell:pick_folder')
        dialog = wait_until(lambda: screen.window_titled(program.pid, 'Choose a folder'), 10, 'the folder dialog')
        screen.screenshot(dialog, os.path.join(ctx.shots, 'folder-dialog.png'))
        screen.request_close(dialog)
        assert program.wait_reply(900040, mark) == {'ok': None}
        wait_until(lambda: not screen.window_titled(program.pid, 'Choose a folder'), 10, 'the dialog to close')

        program.post(900041, 'shell:pick_folder')
        dialog = wait_until(lambda: screen.window_titled(program.pid, 'Choose a folder'), 10, 'the folder dialog')
        try:
            # With no window manager to hand the focus over, the test gives it to the dialog.
            subprocess.run(['xdotool', 'windowfocus', '--sync', str(dialog.id)], check=True)
            # The dialog opens on recent files, where a typed location is not taken: go home
            # first, then type the folder into the location entry.
            subprocess.run(['xdotool', 'key', 'alt+Home', 'ctrl+l'], check=True)
            subprocess.run(['xdotool', 'type', '--delay', '5', chosen], check=True)
            subprocess.run(['xdotool', 'key', 'Return'], check=True)
            assert program.wait_reply(900041, mark, timeout=10) == {'ok': chosen}
        finally:
            if screen.window_titled(program.pid, 'Choose a folder'):
                screen.request_close(dialog)

    def page_text(selector, mark):
        """The text of the first element matching `selector` in the page, or None."""
        program.run_script(
            'window.webkit.messageHandlers.dustwickProbe.postMessage({kind: "page-text", selector: %s, '
            'text: document.querySelector(%s) ? document.querySelector(%s).textContent : null});'
            % ((json.dumps(selector),) * 3))
        found = program.wait_for(lambda r: r.get('kind') == 'page-text' and r['selector'] == selector,
                                 f'the text of {selector}', mark)
        return found['text']

    def dropped_folder_on_the_duplicate_finder_is_scanned_and_shown():
        folder = os.path.join(program.scratch, 'home', 'Dropped "stuff"')
        os.makedirs(os.path.join(folder, 'copy'))
        for name in ('holiday.jpg', os.path.join('copy', 'holiday.jpg')):
            with open(os.path.join(folder, name), 'wb') as f:
                f.write(b'\x5a' * 4096)
        program.run_script('Array.from(document.querySelectorAll(".nav-item"))'
                           '.find((b) => b.textContent === "Duplicate Finder").click();')
        mark = program.mark()
        wait_until(lambda: page_text('.tool-card-title', program.mark()) == 'Duplicate Finder', 10,
                   'the Duplicate Finder launcher')
        source = subprocess.Popen(['/usr/bin/python3', os.path.join(HERE, 'drag_source.py'), folder],
                                  stdout=subprocess.PIPE, text=True)
        try:
            ready = source.stdout.readline().split()
            assert ready and ready[0] == 'ready', ready
            start_x, start_y = int(ready[1]), int(ready[2])
            x, y, width, height = screen.geometry(state['window'])
            end_x, end_y = x + width // 2, y + height // 2
            xdo = ['xdotool', 'mousemove', str(start_x), str(start_y), 'mousedown', '1']
            steps = 12
            for i in range(1, steps + 1):
                xdo += ['sleep', '0.03', 'mousemove', str(start_x + (end_x - start_x) * i // steps),
                        str(start_y + (end_y - start_y) * i // steps)]
            xdo += ['sleep', '0.1', 'mouseup', '1']
            subprocess.run(xdo, check=True)
            drop = program.wait_for(lambda r: r.get('kind') == 'drop', 'the drop at the page', mark)
            assert drop['args'][0] == [folder], drop
            scan = program.wait_for(is_message('scan_duplicates'), 'the page starting a duplicate scan', mark)
            assert scan['message']['args'] == {'root': folder}, scan
            reply = program.wait_reply(scan['message']['id'], mark)
            assert [g['paths'] for g in reply['ok']['groups']] == [
                [os.path.join(folder, 'copy', 'holiday.jpg'), os.path.join(folder, 'holiday.jpg')]], reply
            summary = wait_until(lambda: page_text('.dup-summary', program.mark()), 10, 'the results on the page')
            assert summary == f'Scanned 2 files in {folder}. 1 duplicate set, 4.00 KB wasted.', summary
            screen.screenshot(state['window'], os.path.join(ctx.shots, 'dropped-folder-duplicates.png'))
        finally:
            source.terminate()
            source.wait()

    def tray_menu_has_the_four_entries():
        tray = ctx.tray(program)
        assert tray.prop('Id') == 'main' and tray.prop('Title') == 'Dustwick'
        icon = os.path.join(tray.prop('IconThemePath'), tray.prop('IconName') + '.svg')
        assert os.path.isfile(icon), icon
        entries = [props for _, props in tray.entries()]
        shape = [(p.get('type', 'standard'), p.get('label', '')) for p in entries]
        assert shape == [('standard', 'Open Dustwick'), ('standard', 'Scan now'), ('separator', ''),
                         ('standard', 'Quit Dustwick')], shape
        for props in entries:
            assert props.get('enabled', True) and props.get('visible', True), props
            assert 'shortcut' not in props, props
        state['tray'] = tray

    def scan_now_shows_the_hidden_window_and_the_page_hears_it():
        window = state['window']
        documents = len(program.find(lambda r: r.get('kind') == 'document'))
        ctx.tray_shown(program)
        screen.request_close(window)  # the saved settings keep minimiseToTray on
        ctx.wait_hidden(window)
        mark = program.mark()
        state['tray'].click('Scan now')
        wait_until(lambda: screen.viewable(window), 10, 'the window shown again')
        event = program.wait_for(is_event('tray-scan-requested'), 'tray-scan-requested at the page', mark)
        assert event['args'][1] is None, event
        program.wait_for(is_message('scan_junk'), 'the page starting a junk scan', mark)
        assert len(program.find(lambda r: r.get('kind') == 'document')) == documents, 'the page was reloaded'
        screen.screenshot(window, os.path.join(ctx.shots, 'after-scan-now.png'))

    def restart_starts_the_program_again():
        mark = program.mark()
        program.post(900050, 'shell:restart')
        program.wait_for(lambda r: r.get('kind') == 'exit' and r['restart'], 'the restart', mark)
        assert program.wait_exit() == 0, program.stderr()
        started = program.wait_for(lambda r: r.get('kind') == 'started', 'the new copy', mark)
        program.follow(started['pid'])
        program.wait_for(lambda r: r.get('kind') == 'rendered', 'the page after the restart', mark)
        assert program.alive()
        state['window'] = ctx.main_window(program)

    def quit_ends_the_program_with_0():
        tray = ctx.tray(program)  # the restarted program's own icon
        tray.click('Quit Dustwick')
        assert program.wait_exit() == 0, program.stderr()

    try:
        ctx.check('the page renders in the window from a secure dustwick: origin', page_renders)
        ctx.check('without a render device the window process loads no software GL', no_software_gl_in_the_window_process)
        ctx.check('reload keys and a right click on the page do nothing; a text field keeps its menu',
                  reload_keys_and_the_browser_menu_do_nothing)
        ctx.check('command round trip: replies reach the page', command_round_trip)
        ctx.check('an event emitted on a worker thread reaches the page', worker_event_reaches_the_page)
        ctx.check('shell commands: updates fail plainly, unknown names fail', shell_commands_answer)
        ctx.check('saving settings with launchAtLogin writes the autostart entry', saving_settings_registers_launch_at_login)
        ctx.check('a notification reaches the notification daemon', notification_reaches_the_daemon)
        ctx.check('a scheduled scan notifies over the session bus and the page shows the Disk Cleaner',
                  scheduled_scan_notifies_and_the_page_shows_the_disk_cleaner)
        ctx.check('the folder dialog answers null when closed and the folder when chosen',
                  folder_dialog_answers_null_or_the_folder)
        ctx.check('a folder dropped on the Duplicate Finder is scanned and its results appear',
                  dropped_folder_on_the_duplicate_finder_is_scanned_and_shown)
        ctx.check('the tray menu over D-Bus has the four entries', tray_menu_has_the_four_entries)
        ctx.check('"Scan now" shows the hidden window and the page gets tray-scan-requested',
                  scan_now_shows_the_hidden_window_and_the_page_hears_it)
        ctx.check('shell:restart ends this copy with 0 and starts a new one', restart_starts_the_program_again)
        ctx.check('"Quit Dustwick" ends the program with 0', quit_ends_the_program_with_0)
    finally:
        program.stop()


# --- updating in place ---------------------------------------------------------------------------


def update_session(ctx):
    site = ReleaseSite(os.path.join(ctx.work, 'site'))
    installed = os.path.join(ctx.work, 'installed')
    os.makedirs(installed)
    exe = os.path.join(installed, 'dustwick-desktop-probe')
    shutil.copy2(ctx.probe, exe)
    with open(exe, 'rb') as f:
        old = f.read()
    new = old + b'\0release 99.0.0\0'
    site.publish('99.0.0', 'linux-x86_64', 'dustwick-99.0.0', new)
    program = Program(exe, ctx.work, settings=dict(ALL_SETTINGS, autoCheckUpdates=False), extra_env={
        'DUSTWICK_PROBE_UPDATE_ENDPOINT': site.url('updater.json'),
        'DUSTWICK_PROBE_UPDATE_KEY': site.public_key_setting(),
    })

    def the_page_is_offered_the_signed_release():
        program.wait_for(lambda r: r.get('kind') == 'rendered', 'the first rendered page')
        mark = program.mark()
        program.post(910001, 'shell:check_update')
        offer = program.wait_reply(910001, mark)['ok']
        assert offer['version'] == '99.0.0' and offer['body'] == 'Faster scans.', offer
        assert offer['date'] == '2024-05-01T10:00:00Z' and offer['currentVersion'], offer
        program.post(910002, 'can_self_update')
        assert program.wait_reply(910002, mark) == {'ok': True}

    def a_tampered_release_is_refused_and_nothing_changes():
        with open(os.path.join(site.folder, 'dustwick-99.0.0'), 'r+b') as f:
            f.seek(1000)
            f.write(b'\x90\x90')
        mark = program.mark()
        program.post(910010, 'shell:download_and_install', {'version': '99.0.0'})
        assert program.wait_reply(910010, mark, timeout=60) == {'error': 'The signature verification failed'}
        with open(exe, 'rb') as f:
            assert f.read() == old, 'the program file changed'
        assert os.listdir(installed) == ['dustwick-desktop-probe'], os.listdir(installed)

    def the_release_downloads_with_progress_and_replaces_the_program():
        site.publish('99.0.0', 'linux-x86_64', 'dustwick-99.0.0', new)
        mark = program.mark()
        program.post(910020, 'shell:download_and_install', {'version': '99.0.0'})
        assert program.wait_reply(910020, mark, timeout=60) == {'ok': None}
        reports = [r['args'][1] for r in program.find(is_event('update-download'), mark)]
        assert reports[0] == {'event': 'Started', 'contentLength': len(new)}, reports[:2]
        assert sum(r['chunkLength'] for r in reports if r['event'] == 'Progress') == len(new)
        assert reports[-1] == {'event': 'Finished'}, reports[-1]
        with open(exe, 'rb') as f:
            assert f.read() == new, 'the program file is not the release'
        assert os.access(exe, os.X_OK)
        assert os.listdir(installed) == ['dustwick-desktop-probe'], os.listdir(installed)

    def restart_runs_the_new_version():
        mark = program.mark()
        program.post(910030, 'shell:restart')
        started = program.wait_for(lambda r: r.get('kind') == 'started', 'the new copy', mark)
        program.follow(started['pid'])
        program.wait_for(lambda r: r.get('kind') == 'rendered', 'the page after the restart', mark)
        assert os.readlink(f'/proc/{started["pid"]}/exe') == exe
        with open(f'/proc/{started["pid"]}/exe', 'rb') as f:
            assert f.read() == new

    try:
        ctx.check('the page is offered a signed newer release from the site', the_page_is_offered_the_signed_release)
        ctx.check('a tampered release is refused and the program file stays as it was',
                  a_tampered_release_is_refused_and_nothing_changes)
        ctx.check('the release downloads with progress at the page and replaces the program file',
                  the_release_downloads_with_progress_and_replaces_the_program)
        ctx.check('shell:restart starts the new version', restart_runs_the_new_version)
    finally:
        program.stop()
        site.close()


# --- the web shell ---------------------------------------------------------------------------------


def start_web_shell(ctx):
    """dustwick-web with scheduled scans on: its first pass comes 30 s after start."""
    return Program(ctx.dustwick_web, ctx.work, settings=dict(ALL_SETTINGS, scheduleEnabled=True, thresholdBytes=0))


def web_shell_checks(ctx, web, notifications_log):
    def scheduled_scan_notifies_over_the_session_bus():
        waited = time.monotonic() - web.started
        notes = wait_until(lambda: recorded_notifications(notifications_log, web.pid), max(5, 50 - waited),
                           'the web shell\'s scheduled-scan notification')
        assert len(notes) == 1 and notes[0]['summary'] == CLUTTER, notes
        assert notes[0]['body'].startswith('Dustwick found ') and notes[0]['app'] == 'Dustwick', notes

    try:
        ctx.check('dustwick-web notifies a scheduled scan over the session bus',
                  scheduled_scan_notifies_over_the_session_bus)
    finally:
        web.stop()


def main():
    ctx = Context(sys.argv[1])
    log = os.path.join(ctx.work, 'notifications.jsonl')
    recorder = subprocess.Popen(['/usr/bin/python3', os.path.join(HERE, 'notification_recorder.py'), log],
                                stdout=subprocess.PIPE, text=True)
    try:
        if recorder.stdout.readline().strip() != 'ready':
            raise SystemExit('the notification recorder did not start')
        ctx.host.start()
        # Started first: its scheduled scan comes due while the other sessions run.
        web = start_web_shell(ctx)
        probe_session(ctx, log)
        window_session(ctx)
        update_session(ctx)
        tray_host_session(ctx)
        web_shell_checks(ctx, web, log)
    finally:
        ctx.host.stop()
        recorder.terminate()
        recorder.wait()
    print(f'{ctx.passed} passed, {ctx.failed} failed')
    return 0 if ctx.failed == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
