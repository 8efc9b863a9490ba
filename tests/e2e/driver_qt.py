"""The Qt front-end of the tables: the Linux programs, each started for one
window, copied with their files into a folder of their own. What a window
shows (the field, a message box's text) is read over AT-SPI, as a screen
reader reads it."""

import os
from pathlib import Path

from atspi_session import AccessibilitySession, check_installed, walk
from desktop import descendants, end_pid, process_alive, process_argv, process_exe, wait_until
from driver_base import RowDriver
from driver_launcher import EDITOR_CAPTION, LAUNCHER_CAPTION, LauncherDriver
from driver_qt_editor import QtEditorDriver
from e2e_case import DesktopTestCase

MESSAGE_ROLES = ("alert", "dialog")


class QtLauncherDriver(LauncherDriver):
    front_end = "qt"
    list_border = 1
    drop_button_inset = 8

    @classmethod
    def setUpClass(cls):
        check_installed()
        super().setUpClass()
        cls.accessibility = AccessibilitySession(cls.desktop)
        cls.addClassCleanup(cls.accessibility.stop)
        cls.desktop.map_characters("メモ表")

    def _end_programs(self, keep=()):
        """Ends what the test started, but the accessibility buses and the
        pids in `keep`."""
        spared = {self.desktop.xvfb.pid, self.desktop.wm.pid, *keep}
        # The accessibility bus and registry, started on demand from the
        # session bus, leave it for this process (the subreaper): a program
        # that outlives a case (a prepared launcher) keeps its connection.
        spared.update(pid for pid in descendants(os.getpid())
                      if Path(process_exe(pid) or "").name.startswith(("at-spi", "dbus-daemon")))
        for program in self.programs:
            if program.pid not in spared:
                program.end()
        for pid in descendants(os.getpid()):
            if pid not in spared:
                end_pid(pid)

    def start(self, name, argv, **env):
        return super().start(name, argv, **{**self.accessibility.env, **env})

    def recorder_command(self):
        return str(self.recorder_exe)

    # --- the window -------------------------------------------------------------

    def launch(self, *args):
        return self.launch_through(self.launcher_path, *args)

    def launch_through(self, link, *args):
        """Starts the launcher through `link` (a symbolic link to it)."""
        self.launcher = self.start(f"dartlaunch-{len(self.programs)}", [link, *args], CLIENT_MARK=self.client_mark)
        return self.launcher

    def find_launcher_window(self, caption):
        return self.desktop.wait_window(caption, self.launcher_pid())

    def field_text(self):
        tree = self.accessibility.tree(self.launcher_pid())
        if tree is None:
            return None
        texts = [n["text"] for n in walk(tree) if n["role"] == "text" and n["text"] is not None]
        return texts[0] if len(texts) == 1 else texts

    def close_box(self):
        self.desktop.key("alt+F4")  # openbox: close the active window

    def assert_closed(self):
        status = self.launcher.wait_exit(10, self.situation)
        self.assertEqual(status, 0, f"the launcher ended with status {status}\n{self.situation()}")

    def assert_stays_closed(self):
        """After a message that ends it: the launcher is gone and shows nothing."""
        self.assert_closed()

    def message_box(self):
        """Waits for a window of the launcher other than its own; returns it."""
        boxes = wait_until(lambda: [w for w in self.desktop.windows_of(self.launcher_pid())
                                    if w != self.launcher_window] or not self.launcher_running(),
                           15, "the launcher's message box", self.situation)
        self.assertTrue(self.launcher_running(), "the launcher ended without a box that waits for OK\n"
                        + self.situation())
        return boxes[0]

    def message_texts(self):
        tree = self.accessibility.tree(self.launcher_pid()) or {"children": []}
        return [n["name"] for window in tree["children"] if window["role"] in MESSAGE_ROLES
                for n in walk(window) if n["role"] == "label" and n["name"]]

    def accept_message(self, text, starts=False):
        """A box of the launcher shows `text` (its start when `starts`) and
        waits for OK; OK closes it."""
        box = self.message_box()
        text = self.native(text)
        seen = []

        def shown():
            seen[:] = self.message_texts()
            return [t for t in seen if (t.startswith(text) if starts else t == text)]

        wait_until(shown, 10, f"the box to say {text!r}", lambda: f"it says {seen}\n{self.situation()}")
        self.desktop.wait_active(box)
        self.desktop.key("Return")
        return box

    def assert_launcher_window_not_shown(self):
        self.assertEqual(self.desktop.find_window(LAUNCHER_CAPTION, self.launcher_pid()), [],
                         "the launcher's window is shown with the message\n" + self.situation())

    # --- what was started ---------------------------------------------------------

    def assert_start_context(self, record, arguments, cwd):
        self.assertEqual(record["cwd"], [str((cwd or self.work_dir).resolve())], "working directory")
        self.assertEqual(record["fd"], ["0", "1", "2"], "descriptors open in the started program")
        self.assertEqual(record["stdin_null"], ["1"], "standard input of the started program")
        self.assertIn(f"CLIENT_MARK={self.client_mark}", record["env"], "the environment it was started with")

    def started_editor_pids(self):
        return [pid for pid in descendants(os.getpid())
                if process_exe(pid) == str(self.editor_path) and process_alive(pid)]

    def wait_editor_window(self, pid):
        window = self.desktop.wait_window(EDITOR_CAPTION, pid, what="the settings editor's window")
        self.assertEqual(process_argv(pid), [str(self.editor_path)], "the settings editor's arguments")
        return window

    # --- the user's home -------------------------------------------------------------

    def assert_home_untouched(self):
        self.assertFalse(self.config_home.exists(), "a user's folder was made\n" + self.situation())


class QtDriver(QtLauncherDriver, QtEditorDriver, RowDriver, DesktopTestCase):
    pass
