"""dartlaunch.exe, the launcher's native Windows window, under Wine on a real X
desktop: names typed with X key events complete in its field (read back from
the Edit control), Enter, Shift+Enter, Ctrl+D, Ctrl+I and F12 start what the
settings beside the .exe name (the recorder writes the command line exactly
as the launcher passed it), Esc, the close box and another program taking
the focus close it, its place is stored in the settings file in code page 932
and reused, its message boxes are read, its dropped-down list is pictured
with Japanese names, a list of a million entries completes like a short
one, and a Japanese input method's composition completes nothing until it is
committed."""

import time
import unittest

import glyphs
import test_screenshots
from desktop import wait_until
from e2e_case import FIXED_SIZE_FORBIDS, artifacts_dir
from input_method import InputMethod
from wine_case import EDITOR_CLASS, LAUNCHER_CLASS, MESSAGE_BOX_CLASS, WineTestCase, ini_text, windows_path

CAPTION = "DartLaunch"

# Entry list lines, in code page 932 in the file. "表" and "ソ" have 0x5C, the
# byte of the path separator, as their second byte.
ENTRIES = [
    "mail=C:\\mail box\\inbox.mbox",
    "memo=C:\\notes\\memo.txt",
    "Mailer=C:\\mailer\\mailer.exe",
    "メモ帳=C:\\メモ\\a b.txt",
    "表計算=C:\\ソフト\\表.xls",
]
# Every character that a test types and no key of the keyboard map has.
TYPED_JAPANESE = "メモ表"

# A settings file as a person may have written it, with a Japanese comment and
# value that must keep their bytes. Width, Top and Left are stored in other
# spellings of 320, 100 and 150 ($ and 0x are read as hexadecimal), so that
# finding them as decimal text afterwards proves that closing wrote them.
SETTINGS_TEXT = ("; 手で書いた設定\n"
                 "[Path]\n"
                 "app_path={app}\n"
                 "dat_path=\n"
                 "shift_app_path={shift}\n"
                 "Edit_path={edit}\n"
                 "[title]\n"
                 "title_inifile={title[0]}\n"
                 "title_inifile_name={title[1]}\n"
                 "title_inifile_namestring=表示名\n"
                 "title_combo_value={title[2]}\n"
                 "[Pos]\n"
                 "{pos}"
                 "[combo]\n"
                 "combo_down={combo[0]}\n"
                 "downcount={combo[1]}\n")
STORED_POS = "Width=$140\nTop=0x64\nLeft=0x96\n"
STORED_GEOMETRY = (320, 100, 150)  # width, top, left

# Wine places the Windows frame; openbox's frame around it is a few pixels off.
FRAME_TOLERANCE = 8

START_FAILED = "を起動できません。"
MISSING_LIST = "必要なDATファイルが見当たりません。"
SETTINGS_MISSING = "が見当たりません。設定ツールを起動します。"
APP_PATH_MISSING = "INIファイル「app_path」が正しく記入されてません。"

# Pictures are taken once a window has had this long to paint itself.
PAINT_SETTLE = 0.4


def pos_lines(width, top, left):
    return f"Width={width}\nTop={top}\nLeft={left}\n"


class Win32LauncherTest(WineTestCase):
    exe_variables = {"launcher_exe": "DARTLAUNCH_EXE", "editor_exe": "DARTLAUNCHOPT_EXE",
                     "recorder_exe": "ARGV_RECORDER"}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.desktop.map_characters(TYPED_JAPANESE)

    # --- files ------------------------------------------------------------

    def settings_text(self, app='{rec} "%P" --tail', shift='{rec} shift "%D"', edit="{rec} edit", pos=STORED_POS,
                      title=(0, 0, 0), combo=(0, 5)):
        """The settings file's text; `title`: title_inifile, title_inifile_name
        and title_combo_value; `combo`: combo_down and downcount."""
        rec = windows_path(self.recorder_path)
        return SETTINGS_TEXT.format(app=app.format(rec=rec), shift=shift.format(rec=rec), edit=edit.format(rec=rec),
                                    pos=pos, title=title, combo=combo)

    def write_settings(self, **settings):
        """Writes the settings file; returns its text (before CP932)."""
        text = self.settings_text(**settings)
        self.write_ini(ini_text(text))
        return text

    def write_entries(self, lines):
        self.dat_path.write_bytes(ini_text("".join(line + "\n" for line in lines)))

    def assert_geometry_written(self, text, geometry=STORED_GEOMETRY, pos=STORED_POS):
        """The settings file is `text` with the [Pos] lines holding `geometry`
        (width, top, left) in decimal, and every other byte as it was."""
        expected = ini_text(text.replace(pos, pos_lines(*geometry)))
        self.assertEqual(self.ini_bytes(), expected, "settings file after closing\n" + self.situation())

    def assert_ini_unchanged(self, text):
        self.assertEqual(self.ini_bytes(), ini_text(text), "settings file changed\n" + self.situation())

    # --- the launcher -------------------------------------------------------

    def ready_launcher(self, entries=ENTRIES, caption=CAPTION, **settings):
        """Writes the files, starts the launcher and waits for its window to be
        active; returns the program, its X window and the settings text."""
        text = self.write_settings(**settings)
        self.write_entries(entries)
        launcher = self.start_exe(self.launcher_path)
        window = self.window_of(launcher, caption, LAUNCHER_CLASS)
        self.desktop.wait_active(window)
        return launcher, window, text

    def field_text(self, window):
        texts = self.wine_window(window).texts("Edit")
        self.assertEqual(len(texts), 1, f"the launcher's fields: {texts}\n{self.situation()}")
        return texts[0]

    def wait_field(self, window, text, timeout=5.0):
        """Waits for the launcher's field to hold `text` (the keys typed have
        been handled)."""
        seen = []

        def probe():
            seen.append(self.field_text(window))
            return seen[-1] == text

        wait_until(probe, timeout, f"the field to hold {text!r}",
                   lambda: f"it holds {seen[-1]!r}\n{self.situation()}" if seen else self.situation())

    def wait_list_down(self, launcher):
        """Waits for the dropped-down list (an unmanaged popup of the
        launcher) and returns its X window."""
        return wait_until(lambda: self.desktop.popups_of(launcher.pid), 5, "the entry list to drop down",
                          self.situation)[0]

    def windows_rect(self, window):
        """The window's outer rectangle as Windows keeps it (left, top, width, height)."""
        return self.wine_window(window).rect

    def assert_started(self, arguments):
        """The recorder was started with the command line `arguments` after
        its own path, in the launcher's working directory."""
        record = self.wait_record()
        self.assertEqual(record["cmdline"], [f"{windows_path(self.recorder_path)} {arguments}"], self.situation())
        self.assertEqual(record["cwd"], [windows_path(self.work_dir)], "working directory")

    def assert_running(self, launcher, window, what):
        self.assertTrue(launcher.running(), f"the launcher ended on {what}\n{self.situation()}")
        self.assertEqual(self.desktop.active_window(), window, f"after {what}\n{self.situation()}")

    # --- commands -------------------------------------------------------------

    def test_typed_prefix_completes_and_enter_starts_app_path_then_closes_writing_geometry(self):
        # typed, field after completion, the name's next character typed over
        # the selected rest (which keeps the completion), entry's value
        cases = [("ma", "mail", "i", "C:\\mail box\\inbox.mbox"),   # first in file order, not Mailer
                 ("MEM", "MEMo", "o", "C:\\notes\\memo.txt"),       # any case; the typed letters stay
                 ("メ", "メモ帳", "モ", "C:\\メモ\\a b.txt")]
        for typed, completed, next_character, value in cases:
            with self.subTest(typed=typed):
                self.next_case()
                launcher, window, text = self.ready_launcher()
                self.desktop.type_text(typed)
                self.wait_list_down(launcher)
                self.wait_field(window, completed)
                # Had the rest not been selected, this character would follow
                # it, and Enter would find no entry of that name.
                self.desktop.type_text(next_character)
                self.wait_field(window, completed)
                self.desktop.key("Return")
                self.assert_started(f'"{value}" --tail')
                self.assert_exits(launcher)
                self.assert_geometry_written(text)

    def test_typing_over_completion_backspace_and_unknown_name(self):
        launcher, window, text = self.ready_launcher()
        self.desktop.type_text("ma")
        self.wait_field(window, "mail")
        self.desktop.type_text("x")              # replaces the selected "il"
        self.wait_field(window, "max")
        self.desktop.key("Return")               # no entry is named max
        self.assert_nothing_started(settle=0.5)
        self.assert_running(launcher, window, "Enter on an unknown name")
        self.desktop.key("BackSpace")
        self.wait_field(window, "ma")            # Backspace does not complete
        self.desktop.key("Return")
        self.assert_nothing_started(settle=0.5)
        self.assert_running(launcher, window, "Enter on a name's prefix")
        self.desktop.type_text("i")
        self.wait_field(window, "mail")
        self.desktop.key("Return")
        self.assert_started('"C:\\mail box\\inbox.mbox" --tail')
        self.assert_exits(launcher)
        self.assert_geometry_written(text)

    def test_up_and_down_walk_the_list_into_the_field(self):
        launcher, window, text = self.ready_launcher()
        self.desktop.type_text("me")
        self.wait_field(window, "memo")            # row 1
        self.wait_list_down(launcher)
        self.desktop.key("Down")
        self.wait_field(window, "Mailer")          # row 2
        self.desktop.key("Down")
        self.wait_field(window, "メモ帳")          # row 3
        self.desktop.key("Up", "Up", "Up", "Up")
        self.wait_field(window, "mail")            # row 0, the first
        self.desktop.key("Down")
        self.wait_field(window, "memo")
        self.desktop.key("Return")
        self.assert_started('"C:\\notes\\memo.txt" --tail')
        self.assert_exits(launcher)
        self.assert_geometry_written(text)

    def test_caption_shows_display_name_then_follows_the_value_typed(self):
        launcher, window, text = self.ready_launcher(caption="DartLaunch - *表示名", title=(1, 1, 1))
        self.assertEqual(self.desktop.name(window), "DartLaunch - *表示名", "the X window's name")
        self.desktop.type_text("メ")
        self.wait_field(window, "メモ帳")
        value = "C:\\メモ\\a b.txt"
        wait_until(lambda: self.wine_window(window).title == value, 5, f"the caption to show {value!r}",
                   self.situation)
        self.desktop.wait_window(value, launcher.pid, timeout=5, what="the X window's name to follow")
        self.desktop.key("Return")
        self.assert_started(f'"{value}" --tail')
        self.assert_exits(launcher)
        self.assert_geometry_written(text)

    def test_dropped_down_list_shows_downcount_lines_only_with_combo_down(self):
        names = [f"m{i:02d}=C:\\{i}" for i in range(12)]

        def list_height(combo_down, downcount):
            self.next_case()
            launcher, window, _ = self.ready_launcher(entries=names, combo=(combo_down, downcount))
            self.desktop.type_text("m")
            height = self.desktop.geometry(self.wait_list_down(launcher)).height
            self.desktop.key("Escape")
            self.assert_exits(launcher)
            return height

        three, five, eight = list_height(1, 3), list_height(1, 5), list_height(1, 8)
        row = (eight - three) / 5
        self.assertGreaterEqual(row, 10, f"list heights {three}, {five}, {eight} for 3, 5, 8 lines")
        self.assertAlmostEqual(five, three + 2 * row, delta=1)
        # combo_down off: downcount is ignored and the list shows 5 lines.
        self.assertEqual(list_height(0, 12), five)

    def test_list_drops_under_the_field_or_above_it_at_the_bottom_of_the_screen(self):
        height = self.desktop.size[1]
        # Top -> the list under the field (True) or above the window's client area
        for top, under in ((100, True), (height - 60, False)):
            with self.subTest(top=top):
                self.next_case()
                launcher, window, text = self.ready_launcher(pos=pos_lines(320, top, 150))
                self.desktop.type_text("m")
                popup = self.desktop.geometry(self.wait_list_down(launcher))
                client = self.desktop.geometry(window)
                self.assertEqual((popup.x, popup.width), (client.x, client.width),
                                 f"list {popup} not as wide as the client area {client}")
                if under:
                    self.assertEqual(popup.y, client.bottom, f"list {popup} not under the field {client}")
                else:
                    self.assertEqual(popup.bottom, client.y, f"list {popup} not above the field {client}")
                self.desktop.key("Escape")
                self.assert_exits(launcher)

    def test_shift_enter_starts_shift_app_path_or_falls_back_to_app_path(self):
        # shift_app_path, typed, field, command line after the recorder
        cases = [('{rec} shift "%D"', "ma", "mail", 'shift "C:\\mail box"'),
                 # the folder ends at the last separator, not at a second byte 0x5C
                 ('{rec} shift "%D"', "表", "表計算", 'shift "C:\\ソフト"'),
                 ("", "ma", "mail", '"C:\\mail box\\inbox.mbox" --tail')]
        for shift, typed, completed, arguments in cases:
            with self.subTest(shift_app_path=shift, typed=typed):
                self.next_case()
                launcher, window, text = self.ready_launcher(shift=shift)
                self.desktop.type_text(typed)
                self.wait_field(window, completed)
                self.desktop.key("shift+Return")
                self.assert_started(arguments)
                self.assert_exits(launcher)
                self.assert_geometry_written(text)

    def test_row_clicked_in_dropped_down_list_is_the_one_started(self):
        launcher, window, text = self.ready_launcher()
        self.desktop.type_text("m")                  # completes to mail, the list's first row
        self.wait_field(window, "mail")
        popup = self.desktop.geometry(self.wait_list_down(launcher))
        row_height = (popup.height - 2) / min(len(ENTRIES), 5)
        self.desktop.click(popup.x + popup.width // 3, int(popup.y + 1 + 1.5 * row_height))  # memo
        self.wait_field(window, "memo")
        wait_until(lambda: not self.desktop.popups_of(launcher.pid), 5, "the list to close", self.situation)
        self.assert_running(launcher, window, "a click into the list")
        self.desktop.key("Return")
        self.assert_started('"C:\\notes\\memo.txt" --tail')
        self.assert_exits(launcher)
        self.assert_geometry_written(text)

    def test_drop_button_f4_and_alt_down_open_and_close_the_list_keeping_the_field_focused(self):
        launcher, window, text = self.ready_launcher()
        button = [c for c in self.wine_window(window).children if c.window_class == "Button"][0].place
        client = self.desktop.geometry(window)

        def click_button():
            self.desktop.click(client.x + button[0] + button[2] // 2, client.y + button[1] + button[3] // 2)

        def wait_list(down, what):
            wait_until(lambda: bool(self.desktop.popups_of(launcher.pid)) == down, 5,
                       f"the list to {'drop down' if down else 'close'} on {what}", self.situation)

        click_button()
        wait_list(True, "a click on the button")
        self.desktop.type_text("me")                # the field still has the keys
        self.wait_field(window, "memo")
        click_button()
        wait_list(False, "a second click on the button")
        # each key -> the list down after it
        for key, down in (("alt+Down", True), ("F4", False), ("F4", True), ("alt+Up", False)):
            self.desktop.key(key)
            wait_list(down, key)
        self.assert_running(launcher, window, "opening and closing the list")
        self.desktop.key("Return")
        self.assert_started('"C:\\notes\\memo.txt" --tail')
        self.assert_exits(launcher)
        self.assert_geometry_written(text)

    def test_ctrl_d_and_ctrl_i_open_entry_list_and_settings_with_edit_path(self):
        # key, list dropped down first -> file handed to Edit_path after one blank
        for key, list_down, path in (("ctrl+d", True, self.dat_path), ("ctrl+i", False, self.ini_path)):
            with self.subTest(key=key, list_down=list_down):
                self.next_case()
                launcher, window, text = self.ready_launcher()
                if list_down:
                    self.desktop.type_text("m")
                    self.wait_list_down(launcher)
                self.desktop.key(key)
                self.assert_started(f"edit {windows_path(path)}")
                self.assert_exits(launcher)
                self.assert_geometry_written(text)

    def test_f12_starts_settings_editor_beside_it_and_closes(self):
        launcher, window, text = self.ready_launcher()
        self.desktop.key("F12")
        editors = wait_until(lambda: self.running_copies(self.editor_path), 10,
                             "dartlaunchopt.exe beside the launcher to run", self.situation)
        editor_window = self.wine.wait_window(title="DartLaunchOpt", window_class=EDITOR_CLASS)
        self.assertIn(self.desktop.pid_of(editor_window.x11), editors, self.situation())
        self.assert_exits(launcher)
        self.assert_geometry_written(text)
        self.assert_nothing_started()

    def test_folder_with_0x5c_second_bytes_holds_settings_entries_and_settings_editor(self):
        # The programs unpacked into a folder whose name has "ソ" and "表"
        # (second byte 0x5C in code page 932): the files beside the launcher
        # are found, Ctrl+I names its settings file, F12 starts the editor
        # beside it, and closing writes into that folder's settings file.
        folder = self.root / "ソフト表"
        folder.mkdir()
        for attribute in ("launcher_path", "editor_path", "recorder_path"):
            source = getattr(self, attribute)
            setattr(self, attribute, folder / source.name)
            source.rename(folder / source.name)
        self.ini_path, self.dat_path = folder / "dartlaunch.ini", folder / "dartlaunch.dat"
        for key in ("ctrl+i", "F12"):
            with self.subTest(key=key):
                self.next_case()
                launcher, window, text = self.ready_launcher()
                self.desktop.key(key)
                if key == "F12":
                    wait_until(lambda: self.running_copies(self.editor_path), 10,
                               f"{self.editor_path} to run", self.situation)
                    self.assert_nothing_started()
                else:
                    self.assert_started(f"edit {windows_path(self.ini_path)}")
                self.assert_exits(launcher)
                self.assert_geometry_written(text)

    # --- closing and the window's place ----------------------------------------

    def test_escape_or_close_box_closes_without_starting_anything(self):
        # Esc with the list dropped down; the close box (WM_CLOSE) with it up
        for how, list_down in (("Escape", True), ("close box", False)):
            with self.subTest(how=how):
                self.next_case()
                launcher, window, text = self.ready_launcher()
                if list_down:
                    self.desktop.type_text("ma")
                    self.wait_list_down(launcher)
                if how == "Escape":
                    self.desktop.key("Escape")
                else:
                    self.close(window)
                self.assert_exits(launcher)
                self.assert_nothing_started()
                self.assert_geometry_written(text)

    def test_focus_moving_to_another_program_closes_launcher(self):
        for list_down in (False, True):
            with self.subTest(list_down=list_down):
                self.next_case()
                other = self.start("xmessage", ["xmessage", "-geometry", "+700+500", "another program"])
                other_window = self.desktop.wait_window("xmessage", what="xmessage's window")  # it sets no _NET_WM_PID
                launcher, window, text = self.ready_launcher()
                if list_down:
                    self.desktop.type_text("ma")
                    self.wait_list_down(launcher)
                area = self.desktop.geometry(other_window)
                self.desktop.click(area.x + area.width // 2, area.y + 5)
                self.assert_exits(launcher)
                self.assert_nothing_started()
                self.assert_geometry_written(text)
                self.assertTrue(other.running(), "the other program ended")

    def assert_at(self, window, geometry, what):
        """The window stands at `geometry` (width, top, left): exactly as
        Windows keeps it, and within a few pixels on the X screen."""
        width, top, left = geometry
        rect = self.windows_rect(window)
        self.assertEqual((rect[0], rect[1], rect[2]), (left, top, width),
                         f"{what}: Windows' rectangle {rect}\n{self.situation()}")
        frame = self.desktop.frame_geometry(window)
        self.assertLessEqual(max(abs(frame.x - left), abs(frame.y - top)), FRAME_TOLERANCE,
                             f"{what}: frame {frame} on the screen, not at Left={left}, Top={top}\n"
                             + self.situation())

    def test_window_opens_at_stored_place_and_next_start_where_it_closed(self):
        pos = pos_lines(400, 100, 150)
        launcher, window, text = self.ready_launcher(pos=pos)
        self.assert_at(window, (400, 100, 150), "at start")
        self.assertFalse(self.desktop.allowed_actions(window) & FIXED_SIZE_FORBIDS,
                         "the window manager lets the user resize or maximise the launcher")
        client = self.desktop.geometry(window)
        self.assertLess(client.width, 400, "the client area within the 400 pixels of the outer width")
        self.assertGreater(client.width, 400 - 2 * FRAME_TOLERANCE, "client width")

        # The user moves the window; closing stores where it stands.
        self.desktop.xdotool("windowmove", "--sync", window, 420, 260)
        moved = wait_until(lambda: (lambda r: r if r[:2] != (150, 100) else None)(self.windows_rect(window)),
                           5, "Windows to see the window moved", self.situation)
        geometry = (400, moved[1], moved[0])
        self.assert_at(window, geometry, "moved")
        self.desktop.key("Escape")
        self.assert_exits(launcher)
        self.assert_geometry_written(text, geometry, pos)

        second = self.start_exe(self.launcher_path)
        window = self.window_of(second, CAPTION, LAUNCHER_CLASS)
        self.desktop.wait_active(window)
        self.assert_at(window, geometry, "second start")
        self.desktop.key("Escape")
        self.assert_exits(second)
        self.assert_geometry_written(text, geometry, pos)

    def test_position_outside_every_screen_is_moved_onto_the_screen(self):
        width, height = self.desktop.size
        pos = pos_lines(320, height + 500, width + 900)
        launcher, window, text = self.ready_launcher(pos=pos)
        left, top, outer_width, outer_height = self.windows_rect(window)
        self.assertTrue(0 <= left and left + outer_width <= width and 0 <= top and top + outer_height <= height,
                        f"window {(left, top, outer_width, outer_height)} not on the {width}x{height} screen")
        self.assert_at(window, (320, top, left), "moved onto the screen")
        self.desktop.key("Escape")
        self.assert_exits(launcher)
        self.assert_geometry_written(text, (320, top, left), pos)

    # --- messages --------------------------------------------------------------

    def test_failed_start_is_reported_until_ok_then_launcher_closes(self):
        launcher, window, text = self.ready_launcher(app='C:\\missing\\nothing.exe "%P"')
        self.desktop.type_text("ma")
        self.wait_field(window, "mail")
        self.desktop.key("Return")
        box, listed = self.message_box_of(launcher, window)
        self.assertEqual((listed.window_class, listed.title), (MESSAGE_BOX_CLASS, CAPTION), self.situation())
        message = 'C:\\missing\\nothing.exe "C:\\mail box\\inbox.mbox"' + START_FAILED
        self.assertTrue([t for t in listed.texts("Static") if t.startswith(message)],
                        f"no text starting {message!r} in the box: {listed.texts()}")
        # The box stays until the user has read it and pressed OK.
        time.sleep(0.5)
        self.assertTrue(self.desktop.viewable(box) and launcher.running(),
                        "the message box went away by itself\n" + self.situation())
        self.desktop.wait_active(box)
        self.desktop.key("Return")
        self.assert_exits(launcher)
        self.assert_geometry_written(text)

    def test_start_up_error_is_shown_without_the_launcher_window_and_nothing_is_written(self):
        # app_path, entry list present -> message
        for app, with_entries, message in (('{rec} "%P"', False, MISSING_LIST),
                                           ("", True, APP_PATH_MISSING)):
            with self.subTest(message=message):
                self.next_case()
                self.dat_path.unlink(missing_ok=True)
                text = self.write_settings(app=app)
                if with_entries:
                    self.write_entries(ENTRIES)
                launcher = self.start_exe(self.launcher_path)
                box, listed = self.message_box_of(launcher, None)
                self.assertEqual((listed.window_class, listed.title), (MESSAGE_BOX_CLASS, CAPTION), self.situation())
                self.assertIn(message, listed.texts("Static"), self.situation())
                shown = [w.window_class for w in self.wine.list_windows()]
                self.assertNotIn(LAUNCHER_CLASS, shown, "the launcher's window is shown with the message")
                self.desktop.wait_active(box)
                self.desktop.key("Return")
                self.assert_exits(launcher)
                self.assert_ini_unchanged(text)
                self.assert_nothing_started()

    def test_missing_settings_file_is_reported_and_settings_editor_started(self):
        self.write_entries(ENTRIES)
        launcher = self.start_exe(self.launcher_path)
        box, listed = self.message_box_of(launcher, None)
        self.assertEqual((listed.window_class, listed.title), (MESSAGE_BOX_CLASS, CAPTION), self.situation())
        self.assertIn(windows_path(self.ini_path) + SETTINGS_MISSING, listed.texts("Static"), self.situation())
        self.assertNotIn(LAUNCHER_CLASS, [w.window_class for w in self.wine.list_windows()],
                         "the launcher's window is shown with the message")
        self.assertFalse(self.running_copies(self.editor_path), "the settings editor started before OK")
        self.desktop.wait_active(box)
        self.desktop.key("Return")
        self.assert_exits(launcher)
        wait_until(lambda: self.running_copies(self.editor_path), 10, "dartlaunchopt.exe beside the launcher to run",
                   self.situation)
        self.wine.wait_window(title="DartLaunchOpt", window_class=EDITOR_CLASS)
        self.assertIsNone(self.ini_bytes(), "a settings file was written")
        self.assert_nothing_started()

    # --- picture ------------------------------------------------------------------

    def test_screenshot_of_dropped_down_list_shows_japanese_names(self):
        names = test_screenshots.NAMES
        launcher, window, _ = self.ready_launcher(entries=[f"{name}=C:\\{i}" for i, name in enumerate(names)],
                                                  pos=pos_lines(320, 80, 80))
        self.desktop.type_text("m")
        self.wait_field(window, names[0])
        popup = self.desktop.geometry(self.wait_list_down(launcher))
        area = self.desktop.frame_geometry(window).union(popup)
        time.sleep(PAINT_SETTLE)
        picture = glyphs.Picture(*self.desktop.capture(area))
        path = artifacts_dir() / "win32-launcher-list.png"
        picture.save_png(path)
        print(f"\nscreenshot: {path}")
        client = self.desktop.geometry(window)
        # The field shows the completed name; the list the names that follow
        # the first, highlighted, row.
        for part, texts in ((picture.crop(client.x - area.x, client.y - area.y, client.width, client.height),
                             [names[0]]),
                            (picture.crop(popup.x - area.x, popup.y - area.y, popup.width, popup.height),
                             names[1:test_screenshots.LIST_LINES])):
            report = glyphs.check_text(part, texts)
            self.assertTrue(report.ok, f"{path}: texts {texts} drawn as boxes or not at all: {report}\n"
                                       + self.situation())
        self.desktop.key("Escape")
        self.assert_exits(launcher)

    # --- size ------------------------------------------------------------------------

    def test_million_entries_complete_and_launch(self):
        count = 1_000_000
        entries = [f"n{i:07d}=C:\\data\\{i}.txt" for i in range(count)]
        launcher, window, text = self.ready_launcher(entries=entries)
        self.desktop.type_text("n076543")
        self.wait_list_down(launcher)
        self.wait_field(window, "n0765430", timeout=15)
        self.desktop.type_text("9")                 # over the selected "0": n0765439
        self.wait_field(window, "n0765439", timeout=15)
        self.desktop.key("Return")
        self.assert_started('"C:\\data\\765439.txt" --tail')
        self.assert_exits(launcher)
        self.assert_geometry_written(text)


class Win32InputMethodTest(WineTestCase):
    """fcitx5 with anthy, reached through X's input method protocol, which
    Wine speaks, as a Japanese user types into dartlaunch.exe. The text being
    composed is sent to the program (on-the-spot style), so the launcher sees
    the composition before its result."""
    exe_variables = {"launcher_exe": "DARTLAUNCH_EXE", "recorder_exe": "ARGV_RECORDER"}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.input_method = InputMethod(cls.desktop, cls.desktop.home, xim_on_the_spot=True)
        cls.addClassCleanup(cls.input_method.stop)
        cls.input_method.start()

    def field_text(self, window):
        return self.wine_window(window).texts("Edit")[0]

    def test_composition_completes_nothing_and_the_committed_text_completes(self):
        rec = windows_path(self.recorder_path)
        self.write_ini(ini_text(SETTINGS_TEXT.format(app=f'{rec} "%P"', shift="", edit="", pos=STORED_POS,
                                                     title=(0, 0, 0), combo=(0, 5))))
        self.dat_path.write_bytes(ini_text("にほんごのほん=C:\\nihongo\nにほんしゅ=C:\\sake\nmail=C:\\mail\n"))
        launcher = self.start_exe(self.launcher_path, **self.input_method.env)
        window = self.window_of(launcher, CAPTION, LAUNCHER_CLASS)
        self.desktop.wait_active(window)
        self.input_method.switch_on(self.situation)
        self.desktop.type_text("nihonn")
        # While anthy composes, nothing is looked up: no list, no completed name.
        time.sleep(0.5)
        self.assertEqual(self.desktop.popups_of(launcher.pid), [], "the list dropped down while composing\n"
                         + self.situation())
        self.assertNotIn(self.field_text(window), ("にほんごのほん", "にほんしゅ"), "completed while composing")
        self.desktop.key("Return")   # commits にほん: the list drops down and completes
        # The completion stays, whatever composition updates Wine still hands
        # the field after the committed characters.
        wait_until(lambda: self.field_text(window) == "にほんごのほん", 5, "the committed にほん to complete",
                   lambda: f"the field holds {self.field_text(window)!r}\n{self.situation()}")
        time.sleep(0.5)
        self.assertEqual(self.field_text(window), "にほんごのほん", "the completion went away\n" + self.situation())
        wait_until(lambda: self.desktop.popups_of(launcher.pid), 5, "the entry list to drop down", self.situation)
        self.assertEqual(self.input_method.state(), "2", "the input method was switched off by the list\n"
                         + self.situation())
        self.desktop.type_text("shu")
        self.desktop.key("Return")   # commits しゅ over the selected rest: にほんしゅ
        wait_until(lambda: self.field_text(window) == "にほんしゅ", 5, "the committed しゅ to complete",
                   lambda: f"the field holds {self.field_text(window)!r}\n{self.situation()}")
        time.sleep(0.3)
        self.desktop.key("Return")   # nothing is composed: the launcher starts the entry
        record = self.wait_record()
        self.assertEqual(record["cmdline"], [f'{rec} "C:\\sake"'], self.situation())
        self.assert_exits(launcher)


if __name__ == "__main__":
    unittest.main(verbosity=2)
