"""The launcher on a real X desktop: keys typed by X input events, commands
started for real (the templates point at the argv recorder), the window's place
as the window manager sees it, and the settings file it leaves behind."""

import time
import unittest

from desktop import Rect, process_argv, process_exe
from e2e_case import EDITOR_CAPTION, FIXED_SIZE_FORBIDS, DesktopTestCase, parse_ini, wait_until

ENTRIES = [
    "mail=/srv/mail box/inbox.mbox",
    "memo=/srv/notes/memo.txt",
    "Mailer=/opt/mailer/bin/mailer",
    "ja日本語の文書=/srv/文書/報告 1.txt",
]

# Width, Top and Left are stored in other spellings of 320, 100 and 150 ($ and
# 0x are read as hexadecimal), so that finding them as decimal text afterwards
# proves that closing wrote them.
STORED_POS = "Width=$140\nTop=0x64\nLeft=0x96\n"
WRITTEN_GEOMETRY = ("320", "100", "150")
OUTER_HEIGHT = 47


class LauncherTest(DesktopTestCase):

    def settings(self, app='{rec} "%P" --tail', shift='{rec} shift "%D"', pos=STORED_POS):
        rec = self.recorder_exe
        text = (f"[Path]\napp_path={app.format(rec=rec)}\ndat_path=\nshift_app_path={shift.format(rec=rec)}\n"
                f"Edit_path={rec} edit\n"
                "[title]\ntitle_inifile=0\ntitle_inifile_name=0\ntitle_inifile_namestring=\ntitle_combo_value=0\n"
                f"[Pos]\n{pos}"
                "[combo]\ncombo_down=0\ndowncount=5\n")
        return self.write_ini(text)

    def ready_launcher(self, **settings):
        self.settings(**settings)
        self.write_dat(ENTRIES)
        launcher = self.start_launcher()
        return launcher, self.launcher_window(launcher)

    def type_with_list_down(self, launcher, text):
        """Types the first character, which drops the list down, then the
        rest into the text field while the list is down."""
        self.desktop.type_text(text[0])
        wait_until(lambda: self.desktop.popups_of(launcher.pid), 5, "the entry list to drop down", self.situation)
        if text[1:]:
            self.desktop.type_text(text[1:])

    def assert_started(self, argv_after_program):
        record = self.wait_record()
        self.assertEqual(record["arg"], [str(self.recorder_exe), *argv_after_program], self.situation())
        self.assertEqual(record["cwd"], [str(self.work_dir.resolve())], "working directory")
        self.assertEqual(record["fd"], ["0", "1", "2"], "descriptors open in the started program")
        self.assertEqual(record["stdin_null"], ["1"], "standard input of the started program")

    def assert_geometry_written(self, expected=WRITTEN_GEOMETRY):
        self.assertEqual(self.written_geometry(), expected, "Width, Top, Left after closing\n" + self.situation())

    # --- commands ---------------------------------------------------------

    def test_typed_prefix_and_enter_start_the_expanded_command_and_close(self):
        # typed text -> the entry it completes to (first in file order, any case)
        cases = [("ma", "/srv/mail box/inbox.mbox"),
                 ("MEM", "/srv/notes/memo.txt"),
                 ("JA", "/srv/文書/報告 1.txt")]  # completes to a Japanese name
        for typed, value in cases:
            with self.subTest(typed=typed):
                self.next_case()
                launcher, _ = self.ready_launcher()
                # The popup list must not count as the launcher losing the
                # focus, and typing and Enter work with the list down.
                self.type_with_list_down(launcher, typed)
                self.desktop.key("Return")
                self.assert_started([value, "--tail"])
                self.assert_exits(launcher)
                self.assert_geometry_written()

    def test_entry_clicked_in_dropped_down_list_is_the_one_started(self):
        launcher, _ = self.ready_launcher()
        self.type_with_list_down(launcher, "m")  # completes to mail, the list's first row
        popup = self.desktop.geometry(self.desktop.popups_of(launcher.pid)[0])
        row_height = popup.height / min(len(ENTRIES), 5)
        self.desktop.click(popup.x + popup.width // 3, int(popup.y + 1.5 * row_height))  # memo
        self.assertTrue(launcher.running(), "clicking into the list closed the launcher\n" + self.situation())
        self.desktop.key("Return")
        self.assert_started(["/srv/notes/memo.txt", "--tail"])
        self.assert_exits(launcher)

    def test_started_program_taking_the_focus_ends_launcher_cleanly(self):
        # The started window takes the focus while the launcher is closing: a
        # second close request, which must end it normally all the same.
        launcher, _ = self.ready_launcher(app='xmessage -geometry +20+400 "%P"')
        self.desktop.type_text("ma")
        self.desktop.key("Return")
        other = self.desktop.wait_window("xmessage", what="the started xmessage's window")
        self.assert_exits(launcher)
        self.assert_geometry_written()
        self.assertEqual(self.desktop.active_window(), other, self.situation())

    def test_shift_enter_uses_shift_template_or_falls_back_to_app_path(self):
        # shift_app_path template -> argv after the program
        cases = [('{rec} shift "%D"', ["shift", "/srv/mail box"]),
                 ("", ["/srv/mail box/inbox.mbox", "--tail"])]
        for shift, argv in cases:
            with self.subTest(shift_app_path=shift):
                self.next_case()
                launcher, _ = self.ready_launcher(shift=shift)
                self.desktop.type_text("ma")
                self.desktop.key("shift+Return")
                self.assert_started(argv)
                self.assert_exits(launcher)
                self.assert_geometry_written()

    def test_enter_on_unknown_name_keeps_window_open(self):
        launcher, window = self.ready_launcher()
        self.desktop.type_text("zz")
        self.desktop.key("Return")
        self.assert_nothing_started(settle=0.5)
        self.assertTrue(launcher.running(), "the launcher closed\n" + self.situation())
        self.assertEqual(self.desktop.active_window(), window, self.situation())
        self.desktop.key("Escape")
        self.assert_exits(launcher)

    def test_backspace_removes_the_completed_rest_without_completing_again(self):
        launcher, window = self.ready_launcher()
        self.type_with_list_down(launcher, "ma")  # "ma" + selected "il"
        self.desktop.key("BackSpace", "Return")    # "ma": no entry of that name
        self.assert_nothing_started(settle=0.5)
        self.assertTrue(launcher.running(), "the launcher closed\n" + self.situation())
        self.desktop.type_text("il")
        self.desktop.key("Return")
        self.assert_started(["/srv/mail box/inbox.mbox", "--tail"])
        self.assert_exits(launcher)

    def test_caption_shows_display_name_of_settings(self):
        self.write_ini("[Path]\napp_path=x %P\n[title]\ntitle_inifile=1\ntitle_inifile_name=1\n"
                       "title_inifile_namestring=日本語の設定\n")
        self.write_dat(ENTRIES)
        launcher = self.start_launcher()
        self.launcher_window(launcher, caption="DartLaunch - *日本語の設定")
        self.desktop.key("Escape")
        self.assert_exits(launcher)

    def test_escape_or_close_box_closes_without_starting_anything(self):
        # Esc with the list down; alt+F4, openbox's close key, with the list up
        # (a dropped-down list holds the keyboard, as popups do under X)
        for key, list_down in (("Escape", True), ("alt+F4", False)):
            with self.subTest(key=key):
                self.next_case()
                launcher, _ = self.ready_launcher()
                if list_down:
                    self.type_with_list_down(launcher, "ma")
                self.desktop.key(key)
                self.assert_exits(launcher)
                self.assert_nothing_started()
                self.assert_geometry_written()

    def test_f12_starts_settings_editor_from_program_directory(self):
        launcher, _ = self.ready_launcher()
        self.desktop.key("F12")
        editor_window = self.desktop.wait_window(EDITOR_CAPTION, what="the settings editor's window")
        editor_pid = self.desktop.pid_of(editor_window)
        self.assertEqual(process_exe(editor_pid), str(self.editor_path), self.situation())
        self.assertEqual(process_argv(editor_pid), [str(self.editor_path)], "settings editor's arguments")
        self.assert_exits(launcher)
        self.assert_geometry_written()

    def test_ctrl_d_and_ctrl_i_open_entry_list_and_settings_in_editor(self):
        # key, list dropped down first -> file handed to Edit_path, joined with one blank
        for key, list_down, path in (("ctrl+d", True, self.dat_path), ("ctrl+i", False, self.ini_path)):
            with self.subTest(key=key, list_down=list_down):
                self.next_case()
                launcher, _ = self.ready_launcher()
                if list_down:
                    self.type_with_list_down(launcher, "m")
                self.desktop.key(key)
                self.assert_started(["edit", str(path)])
                self.assert_exits(launcher)

    def test_started_through_link_with_settings_name_argument(self):
        # A link elsewhere to the launcher, and a settings file name as the
        # argument: the files beside the real program are used, whatever the
        # current directory.
        link = self.root / "bin" / "dl"
        link.parent.mkdir()
        link.symlink_to(self.launcher_path)
        rec = self.recorder_exe
        work_ini = self.app_dir / "work.ini"
        beside = self.write_ini("[Path]\napp_path=unused\n")  # keeps the copy portable
        self.write_ini(f'[Path]\napp_path={rec} "%P"\n[title]\ntitle_inifile=1\ntitle_combo_value=1\n'
                       f"[Pos]\n{STORED_POS}", work_ini)
        self.write_dat(ENTRIES)
        launcher = self.start("dartlaunch-link", [link, "work.ini"])
        self.launcher_window(launcher, caption="DartLaunch - *work.ini")
        self.desktop.type_text("me")
        # The caption follows the value of the completed entry.
        self.desktop.wait_window("/srv/notes/memo.txt", launcher.pid, timeout=5, what="the caption to show memo's value")
        self.desktop.key("Return")
        self.assert_started(["/srv/notes/memo.txt"])
        self.assert_exits(launcher)
        pos = parse_ini(work_ini.read_bytes())["pos"]
        self.assertEqual((pos["width"], pos["top"], pos["left"]), WRITTEN_GEOMETRY, self.situation())
        self.assertEqual(self.ini_bytes(), beside, "dartlaunch.ini was written")
        self.assertEqual(sorted(p.name for p in link.parent.iterdir()), ["dl"], "files beside the link")

    def test_failed_start_is_reported_until_ok_then_launcher_closes(self):
        launcher, window = self.ready_launcher(app='/nonexistent/program "%P"')
        self.desktop.type_text("ma")
        self.desktop.key("Return")
        boxes = wait_until(lambda: [w for w in self.desktop.windows_of(launcher.pid) if w != window]
                           or not launcher.running(), 10, "the message box of the failed start", self.situation)
        self.assertTrue(launcher.running(), "the launcher ended without a message box that waits for OK "
                                            "(or with one that closed at once)\n" + self.situation())
        # The box stays until the user has read it and pressed OK.
        time.sleep(0.5)
        self.assertTrue(self.desktop.viewable(boxes[0]) and launcher.running(),
                        "the message box went away by itself\n" + self.situation())
        self.desktop.wait_active(boxes[0])
        self.desktop.key("Return")
        self.assert_exits(launcher)
        self.assert_geometry_written()

    def test_dropped_down_list_shows_downcount_lines_only_with_combo_down(self):
        names = [f"m{i:02d}=/srv/{i}" for i in range(12)]

        def popup_height(combo_down, downcount):
            self.next_case()
            self.settings()
            text = self.ini_path.read_text().replace("combo_down=0\ndowncount=5",
                                                     f"combo_down={combo_down}\ndowncount={downcount}")
            self.write_ini(text)
            self.write_dat(names)
            launcher = self.start_launcher()
            self.launcher_window(launcher)
            self.type_with_list_down(launcher, "m")
            height = self.desktop.geometry(self.desktop.popups_of(launcher.pid)[0]).height
            self.desktop.key("Escape")
            self.assert_exits(launcher)
            return height

        three, five, eight = popup_height(1, 3), popup_height(1, 5), popup_height(1, 8)
        row = (eight - three) / 5
        self.assertGreaterEqual(row, 10, f"popup heights {three}, {five}, {eight} for 3, 5, 8 lines")
        self.assertAlmostEqual(five, three + 2 * row, delta=1)
        # combo_down off: downcount is ignored and the list shows 5 lines.
        self.assertEqual(popup_height(0, 12), five)

    # --- focus and place ----------------------------------------------------

    def test_focus_moving_to_another_program_closes_launcher(self):
        other = self.start("xmessage", ["xmessage", "-geometry", "+700+500", "another program"])
        other_window = self.desktop.wait_window("xmessage", what="xmessage's window")
        launcher, _ = self.ready_launcher()
        area = self.desktop.geometry(other_window)
        self.desktop.click(area.x + area.width // 2, area.y + 5)
        self.assert_exits(launcher)
        self.assert_nothing_started()
        self.assert_geometry_written()
        self.assertTrue(other.running(), "the other program ended")

    def test_window_opens_at_stored_place_and_next_start_where_it_closed(self):
        launcher, window = self.ready_launcher(pos="Width=320\nTop=100\nLeft=150\n")
        self.assertEqual(self.desktop.frame_geometry(window), Rect(150, 100, 320, OUTER_HEIGHT),
                         "frame (outer) geometry at start\n" + self.situation())
        self.assertFalse(self.desktop.allowed_actions(window) & FIXED_SIZE_FORBIDS,
                         "the window manager lets the user resize or maximise the launcher")

        # The user moves the window; closing stores where it stands.
        self.desktop.xdotool("windowmove", "--sync", window, 420, 260)
        moved = wait_until(lambda: (lambda g: g if (g.x, g.y) != (150, 100) else None)(
            self.desktop.frame_geometry(window)), 5, "the window to move", self.situation)
        self.desktop.key("Escape")
        self.assert_exits(launcher)
        self.assert_geometry_written((str(moved.width), str(moved.y), str(moved.x)))

        second = self.start_launcher()
        window = self.launcher_window(second)
        self.assertEqual(self.desktop.frame_geometry(window), moved, "second start\n" + self.situation())
        self.desktop.key("Escape")
        self.assert_exits(second)

    def test_position_outside_every_screen_is_moved_onto_the_screen(self):
        width, height = self.desktop.size
        launcher, window = self.ready_launcher(pos=f"Width=320\nTop={height + 500}\nLeft={width + 900}\n")
        frame = self.desktop.frame_geometry(window)
        self.assertTrue(0 <= frame.x and frame.right <= width and 0 <= frame.y and frame.bottom <= height,
                        f"frame {frame} not on the {width}x{height} screen")
        self.desktop.key("Escape")
        self.assert_exits(launcher)
        self.assert_geometry_written((str(frame.width), str(frame.y), str(frame.x)))

    # --- start-up failures ----------------------------------------------------

    def only_window_of(self, program):
        windows = wait_until(lambda: self.desktop.windows_of(program.pid), 15,
                             f"a window of {program.name}", self.situation)
        self.assertEqual(len(windows), 1, self.situation())
        return windows[0]

    def test_missing_entry_list_or_empty_app_path_is_reported_and_nothing_is_written(self):
        # app_path, entry list present
        for app, with_entries in (('{rec} "%P"', False), ("", True)):
            with self.subTest(app_path=app, entry_list=with_entries):
                self.next_case()
                self.dat_path.unlink(missing_ok=True)
                before = self.settings(app=app)
                if with_entries:
                    self.write_dat(ENTRIES)
                launcher = self.start_launcher()
                box = self.only_window_of(launcher)
                # A message box with its text and OK button, not the one-line launcher.
                self.assertGreater(self.desktop.geometry(box).height, OUTER_HEIGHT, self.situation())
                self.desktop.wait_active(box)
                self.desktop.key("Return")
                launcher.wait_exit(describe=self.situation)
                self.assertEqual(self.ini_bytes(), before, "settings file changed")
                self.assert_nothing_started()

    def test_missing_settings_file_is_reported_and_settings_editor_started(self):
        # Nothing but the entry list beside the program: the box, then the
        # settings editor from the program's folder; no user's folder is made.
        self.write_dat(ENTRIES)
        launcher = self.start_launcher()
        box = self.only_window_of(launcher)
        self.desktop.wait_active(box)
        self.desktop.key("Return")
        launcher.wait_exit(describe=self.situation)
        editor_window = self.desktop.wait_window(EDITOR_CAPTION, what="the settings editor's window")
        editor_pid = self.desktop.pid_of(editor_window)
        self.assertEqual(process_argv(editor_pid), [str(self.editor_path)], "settings editor's arguments")
        self.assertEqual(process_exe(editor_pid), str(self.editor_path), "settings editor started")
        self.assertIsNone(self.ini_bytes(), "a settings file was written")
        self.assertFalse(self.config_home.exists(), "a user's folder was made")

if __name__ == "__main__":
    unittest.main(verbosity=2)
