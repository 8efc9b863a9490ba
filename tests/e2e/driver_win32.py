"""The Win32 front-end of the tables: the Windows programs under Wine
(wine_case.py), copied with their files into a folder of their own, which
are in code page 932 with CR LF line ends. What a window shows (the field,
a message box's text, its Windows rectangle) is read with window_probe.exe;
what the recorder got includes the command line exactly as the launcher
passed it."""

from pathlib import Path

from desktop import wait_until
from driver_base import RowDriver, windows_form
from driver_launcher import EDITOR_CAPTION, LAUNCHER_CAPTION, LauncherDriver
from driver_win32_editor import Win32EditorDriver
from wine_case import CODE_PAGE, EDITOR_CLASS, LAUNCHER_CLASS, MESSAGE_BOX_CLASS, WineTestCase, windows_path

# Wine places the Windows frame; openbox's frame around it is a few pixels off.
FRAME_TOLERANCE = 8


class Win32LauncherDriver(LauncherDriver):
    front_end = "win32"
    code_page = CODE_PAGE
    line_end = "\r\n"
    list_border = 1
    moving_programs = ("launcher_path", "editor_path", "recorder_path")
    exe_variables = {"launcher_exe": "DARTLAUNCH_EXE", "editor_exe": "DARTLAUNCHOPT_EXE",
                     "recorder_exe": "ARGV_RECORDER"}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.desktop.map_characters("メモ表")

    def native(self, text):
        return windows_form(str(text))

    def recorder_command(self):
        path = windows_path(self.recorder_path)
        return f'"{path}"' if " " in path else path

    # --- the window -------------------------------------------------------------

    def launch(self, *args):
        self.launcher = self.start_exe(self.launcher_path, *args, CLIENT_MARK=self.client_mark)
        return self.launcher

    def find_launcher_window(self, caption):
        return self.window_of(self.launcher, caption, LAUNCHER_CLASS)

    def field_text(self):
        texts = self.wine_window(self.launcher_window).texts("Edit")
        self.assertEqual(len(texts), 1, f"the launcher's fields: {texts}\n{self.situation()}")
        return texts[0]

    def wait_caption(self, caption, timeout=5.0):
        wait_until(lambda: self.wine_window(self.launcher_window).title == caption, timeout,
                   f"the caption to show {caption!r}", self.situation)
        super().wait_caption(caption, timeout)

    def click_drop_button(self):
        button = [c for c in self.wine_window(self.launcher_window).children if c.window_class == "Button"][0]
        self.click_control(self.launcher_window, button.place)

    def place(self):
        left, top, _, _ = self.wine_window(self.launcher_window).rect
        return left, top

    def assert_at(self, geometry, what):
        """Exactly at `geometry` (width, top, left) as Windows keeps it, and
        within a few pixels on the X screen."""
        width, top, left = geometry
        rect = self.wine_window(self.launcher_window).rect
        self.assertEqual((rect[0], rect[1], rect[2]), (left, top, width),
                         f"{what}: Windows' rectangle {rect}\n{self.situation()}")
        frame = self.frame()
        self.assertLessEqual(max(abs(frame.x - left), abs(frame.y - top)), FRAME_TOLERANCE,
                             f"{what}: frame {frame} on the screen, not at Left={left}, Top={top}\n"
                             + self.situation())

    def close_box(self):
        self.close(self.launcher_window)

    def assert_closed(self):
        self.assert_exits(self.launcher)

    def assert_stays_closed(self):
        self.assert_exits(self.launcher)

    def accept_message(self, text, starts=False):
        box, listed = self.message_box_of(self.launcher, self.launcher_window)
        self.assertEqual((listed.window_class, listed.title), (MESSAGE_BOX_CLASS, LAUNCHER_CAPTION),
                         self.situation())
        text = self.native(text)
        said = [t for t in listed.texts("Static") if (t.startswith(text) if starts else t == text)]
        self.assertTrue(said, f"no text {'starting ' if starts else ''}{text!r} in the box: {listed.texts()}")
        self.desktop.wait_active(box)
        self.desktop.key("Return")
        return box

    def assert_launcher_window_not_shown(self):
        shown = [w.window_class for w in self.wine.list_windows()]
        self.assertNotIn(LAUNCHER_CLASS, shown, "the launcher's window is shown with the message")

    # --- what was started ---------------------------------------------------------

    def assert_start_context(self, record, arguments, cwd):
        self.assertEqual(record["cmdline"], [f"{self.recorder_command()} {arguments}"], self.situation())
        self.assertEqual(record["cwd"], [windows_path(cwd or self.work_dir)], "working directory")
        self.assertIn(f"CLIENT_MARK={self.client_mark}", record["env"], "the environment it was started with")

    def started_editor_pids(self):
        return self.running_copies(self.editor_path)

    def wait_editor_window(self, pid):
        found = self.wine.wait_window(title=EDITOR_CAPTION, window_class=EDITOR_CLASS)
        self.assertEqual(self.desktop.pid_of(found.x11), pid, self.situation())
        return found.x11

    # --- the user's profile -------------------------------------------------------

    def assert_home_untouched(self):
        users = Path(self.wine.path) / "drive_c" / "users"
        made = [str(p) for p in users.rglob("*") if "dartlaunch" in p.name.lower()]
        self.assertEqual(made, [], "files made in the user's profile\n" + self.situation())


class Win32Driver(Win32LauncherDriver, Win32EditorDriver, RowDriver, WineTestCase):
    pass
