"""What the launcher's rows ask of a driver, whatever the front-end, built on a
few things each front-end does its own way (marked "front-end:" below).

A row writes its files (files(), settings_text()), opens the launcher
(open_launcher(), or launch() when a message comes instead of the window),
types (type(), key()) and asserts what it sees. Templates in settings_text()
name the argv recorder as {rec}; assert_started() compares what the recorder
got with a command line after the recorder's path, written as a Windows
program's command line is (double quotes group words).
"""

import time

from desktop import Rect, wait_until

LAUNCHER_CAPTION = "DartLaunch"
EDITOR_CAPTION = "DartLaunchOpt"

SETTINGS_TEXT = ("; 手で書いた設定\n"
                 "[Path]\n"
                 "app_path={app}\n"
                 "dat_path={dat}\n"
                 "shift_app_path={shift}\n"
                 "Edit_path={edit}\n"
                 "[title]\n"
                 "title_inifile={title[0]}\n"
                 "title_inifile_name={title[1]}\n"
                 "title_inifile_namestring={title[2]}\n"
                 "title_combo_value={title[3]}\n"
                 "[Pos]\n"
                 "{pos}"
                 "[combo]\n"
                 "combo_down={combo[0]}\n"
                 "downcount={combo[1]}\n")
# Width, Top and Left in other spellings of 320, 100 and 150 ($ and 0x are
# read as hexadecimal): found as decimal text afterwards, they prove that
# closing wrote them.
STORED_POS = "Width=$140\nTop=0x64\nLeft=0x96\n"
STORED_GEOMETRY = (320, 100, 150)  # width, top, left


def pos_lines(width, top, left):
    return f"Width={width}\nTop={top}\nLeft={left}\n"


def split_command_line(line):
    """The arguments of a command line as a Windows program's C runtime splits
    them, for the lines rows write (blanks separate, double quotes group)."""
    args, current, quoted, started = [], "", False, False
    for c in line:
        if c == '"':
            quoted, started = not quoted, True
        elif c in " \t" and not quoted:
            if started:
                args.append(current)
            current, started = "", False
        else:
            current, started = current + c, True
    if started:
        args.append(current)
    return args


class LauncherDriver:
    """A mixin of RowDriver and a DesktopTestCase."""

    def setUp(self):
        super().setUp()
        self.launcher = None          # the Program that shows the window
        self.launcher_window = None   # its X window, once up
        self.client_mark = "one"      # CLIENT_MARK in the environment it is asked from

    # --- front-end: starting the launcher with arguments (a Program), and
    # finding its window
    def launch(self, *args):
        raise NotImplementedError

    def find_launcher_window(self, caption):
        raise NotImplementedError

    def launcher_pid(self):
        return self.launcher.pid

    def launcher_running(self):
        return self.launcher.running()

    def wait_launcher_window(self, caption=LAUNCHER_CAPTION):
        self.launcher_window = self.find_launcher_window(caption)
        self.desktop.wait_active(self.launcher_window)
        return self.launcher_window

    # --- front-end: how the recorder is named in a command line, and where
    # the record of a start says so
    def recorder_command(self):
        raise NotImplementedError

    # --- files -----------------------------------------------------------------

    def settings_text(self, app='{rec} "%P" --tail', shift='{rec} shift "%D"', edit="{rec} edit", dat="",
                      title=(0, 0, "表示名", 0), pos=STORED_POS, combo=(0, 5)):
        """A settings file's text with these values; `title`: title_inifile,
        title_inifile_name, title_inifile_namestring, title_combo_value;
        `combo`: combo_down, downcount. {rec} in a template is the recorder;
        the templates' paths are made native."""
        rec = self.recorder_command()
        app, shift, edit = (self.native(template).format(rec=rec) for template in (app, shift, edit))
        return SETTINGS_TEXT.format(app=app, shift=shift, edit=edit, dat=dat, title=title, pos=pos, combo=combo)

    def assert_settings_written(self, text, geometry=STORED_GEOMETRY, pos=STORED_POS, name="dartlaunch.ini"):
        """The settings file is `text` with the [Pos] lines holding `geometry`
        (width, top, left) in decimal, every other byte as it was."""
        expected = self.encode(text.replace(pos, pos_lines(*geometry)))
        self.assertEqual(self.file_bytes(name), expected, f"{name} after closing\n{self.situation()}")

    def assert_file_unchanged(self, data, name="dartlaunch.ini"):
        self.assertEqual(self.file_bytes(name), data, f"{name} changed\n{self.situation()}")

    # --- the window -------------------------------------------------------------

    def open_launcher(self, *args, caption=LAUNCHER_CAPTION):
        """Starts the launcher with `args` and waits for its window to be on
        screen and active; returns its X window."""
        self.launch(*args)
        return self.wait_launcher_window(caption)

    def type(self, text):
        self.desktop.type_text(text)

    def key(self, *keys):
        self.desktop.key(*keys)

    def wait_list_down(self):
        """Waits for the dropped-down list; returns its place on the screen."""
        popups = wait_until(lambda: self.desktop.popups_of(self.launcher_pid()), 5, "the entry list to drop down",
                            self.situation)
        return self.desktop.geometry(popups[0])

    def wait_list_up(self):
        wait_until(lambda: not self.desktop.popups_of(self.launcher_pid()), 5, "the entry list to close",
                   self.situation)

    def list_down(self):
        return bool(self.desktop.popups_of(self.launcher_pid()))

    def type_completing(self, typed, completed):
        """Types `typed` and waits for the list to drop down and the field to
        hold `completed`."""
        self.type(typed)
        self.wait_list_down()
        self.wait_field(completed)

    def wait_field(self, text, timeout=10.0):
        """Waits for the launcher's field to hold `text`."""
        seen = []

        def probe():
            seen.append(self.field_text())
            return seen[-1] == text

        wait_until(probe, timeout, f"the field to hold {text!r}",
                   lambda: f"it holds {seen[-1]!r}\n{self.situation()}" if seen else self.situation())

    def wait_caption(self, caption, timeout=5.0):
        self.desktop.wait_window(caption, self.launcher_pid(), timeout=timeout, what=f"the caption {caption!r}")

    def click_list_row(self, row, rows_shown):
        """Clicks row `row` (0: the first shown) of the dropped-down list."""
        popup = self.wait_list_down()
        inner = popup.height - 2 * self.list_border
        row_height = inner / rows_shown
        self.desktop.click(popup.x + popup.width // 3, int(popup.y + self.list_border + (row + 0.5) * row_height))

    def frame(self):
        """The window's frame on the screen (Rect)."""
        return self.desktop.frame_geometry(self.launcher_window)

    def move_window(self, x, y):
        """Moves the window as a user does; returns its frame once moved."""
        before = self.frame()
        self.desktop.xdotool("windowmove", "--sync", self.launcher_window, x, y)
        return wait_until(lambda: (lambda f: f if (f.x, f.y) != (before.x, before.y) else None)(self.frame()),
                          5, "the window to move", self.situation)

    def place(self):
        """Left and top of the window as the launcher stores them."""
        frame = self.frame()
        return frame.x, frame.y

    def assert_at(self, geometry, what):
        """The window's frame stands at `geometry` (width, top, left)."""
        width, top, left = geometry
        frame = self.frame()
        self.assertEqual((frame.width, frame.y, frame.x), (width, top, left),
                         f"{what}: frame {frame}\n{self.situation()}")

    def field_area(self):
        """Where the field is on the screen: the window's client area."""
        return self.desktop.geometry(self.launcher_window)

    def click_drop_button(self):
        """Clicks the button at the field's right end that drops the list down."""
        area = self.field_area()
        self.desktop.click(area.right - self.drop_button_inset, area.y + area.height // 2)

    # The attributes naming the files that move with the programs.
    moving_programs = ("launcher_path", "editor_path")

    def move_programs(self, name):
        """Moves the programs into a new folder `name` of the test's own; the
        files beside them follow. Again with the same name: nothing to do."""
        folder = self.root / name
        if self.app_dir == folder:
            return
        folder.mkdir()
        for attribute in self.moving_programs:
            source = getattr(self, attribute)
            setattr(self, attribute, folder / source.name)
            source.rename(folder / source.name)
        self.app_dir = folder
        self.ini_path, self.dat_path = folder / "dartlaunch.ini", folder / "dartlaunch.dat"

    def work_file(self, name, lines):
        """An entry list `name` in the folder the launcher is asked from."""
        (self.work_dir / name).write_bytes(self.entry_bytes(lines))

    def assert_fixed_size(self):
        self.assertFalse(self.desktop.allowed_actions(self.launcher_window) & {"RESIZE", "MAXIMIZE_HORZ",
                                                                              "MAXIMIZE_VERT"},
                         "the window manager lets the user resize or maximise the launcher")

    def assert_active(self, what):
        self.assertTrue(self.launcher_running(), f"the launcher ended on {what}\n{self.situation()}")
        self.assertEqual(self.desktop.active_window(), self.launcher_window, f"after {what}\n{self.situation()}")

    def click_other_program(self):
        """Starts another program's window and clicks it: the focus moves away."""
        other = self.start("xmessage", ["xmessage", "-geometry", "+700+500", "another program"])
        window = self.desktop.wait_window("xmessage", what="xmessage's window")
        area = self.desktop.geometry(window)
        self.desktop.click(area.x + area.width // 2, area.y + 5)
        return other

    # --- what was started ---------------------------------------------------------

    def assert_started(self, arguments, cwd=None):
        """The recorder was started with the command line `arguments` after
        its own name (paths in POSIX form), in `cwd` (default: the folder the
        launcher was asked from)."""
        record = self.wait_record()
        arguments = self.native(arguments)
        self.assertEqual(record["arg"][1:], split_command_line(arguments), self.situation())
        self.assert_start_context(record, arguments, cwd)
        self.record_path.unlink()

    def assert_nothing_started(self, settle=0.5):
        # A start happens before the launcher closes; give its child a moment
        # to write before concluding that none was started.
        time.sleep(settle)
        record = self.record()
        if record is not None:
            self.fail(f"the recorder was started with {record['arg']}\n{self.situation()}")

    def assert_editor_started(self):
        """The settings editor beside the launcher runs, with no argument."""
        pids = wait_until(self.started_editor_pids, 15, "the settings editor beside the launcher to run",
                          self.situation)
        self.assertEqual(len(pids), 1, f"settings editors started: {pids}\n{self.situation()}")
        self.wait_editor_window(pids[0])


__all__ = ["LauncherDriver", "Rect", "STORED_POS", "STORED_GEOMETRY", "pos_lines", "split_command_line",
           "LAUNCHER_CAPTION", "EDITOR_CAPTION"]
