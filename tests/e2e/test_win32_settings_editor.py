"""dartlaunchopt.exe, the settings editor's native Windows dialog, under Wine on
a real X desktop: fields edited with the mouse and the keyboard, OK, Cancel,
the close box, Enter and Esc, the integer error's message box, the keyboard
focus (where it starts, where Tab takes it, and where it is after a box of the
dialog's own or another program was active), the settings file beside the .exe
checked byte for byte in code page 932, and a picture of the dialog checked to
show its Japanese captions as glyphs."""

import time
import unittest

import glyphs
import test_screenshots
from desktop import wait_until
from e2e_case import FIXED_SIZE_FORBIDS, artifacts_dir
from wine_case import EDITOR_CLASS, MESSAGE_BOX_CLASS, WineTestCase, ini_text

CAPTION = "DartLaunchOpt"

# Places of the controls in the dialog's client area: (left, top, width, height).
EDIT_WIDTH = (96, 64, 81, 20)
EDIT_APP_PATH = (48, 120, 241, 20)
EDIT_SHIFT_APP_PATH = (48, 168, 241, 20)
EDIT_DROP_DOWN_LINES = (168, 368, 105, 20)
BUTTON_BROWSE_APP = (288, 120, 20, 20)
BUTTON_OK = (48, 408, 75, 25)
BUTTON_CANCEL = (200, 408, 75, 25)

# The controls that take the focus, in the dialog's Tab order, with SETTINGS
# loaded: its "title_inifile=0" and "title_inifile_name=0" leave the
# "名前で表示" box and the display name field after it disabled, so that Tab
# passes them by.
TAB_STOPS = (
    ("the settings file field", (96, 16, 137, 20)),
    ("the settings file's ...", (232, 16, 20, 20)),
    ("the entry list field", (96, 40, 137, 20)),
    ("the entry list's ...", (232, 40, 20, 20)),
    ("the width field", EDIT_WIDTH),
    ("the app_path field", EDIT_APP_PATH),
    ("app_path's ...", BUTTON_BROWSE_APP),
    ("the shift_app_path field", EDIT_SHIFT_APP_PATH),
    ("shift_app_path's ...", (288, 168, 20, 20)),
    ("the Edit_path field", (48, 216, 241, 20)),
    ("Edit_path's ...", (288, 216, 20, 20)),
    ("the title_inifile box", (16, 256, 193, 17)),
    ("the title_combo_value box", (16, 312, 185, 17)),
    ("OK", BUTTON_OK),
    ("Cancel", BUTTON_CANCEL),
    ("the combo_down box", (16, 344, 201, 17)),
    ("the downcount field", EDIT_DROP_DOWN_LINES),
)

# A file as a person may have written it beside the .exe, in code page 932:
# CR LF line ends, a comment, a section in other letter case, and Japanese
# paths whose characters have a second byte of 0x5C ("ソ", "表"), the byte of
# the path separator.
SETTINGS_TEXT = ("; 手で書いた設定\n"
                 "[PATH]\n"
                 "app_path=C:\\ツール\\エディタ.exe \"%P\"\n"
                 "dat_path=D:\\ソフト\\表.dat\n"
                 "shift_app_path=\n"
                 "Edit_path=\n"
                 "[title]\n"
                 "title_inifile=0\n"
                 "title_inifile_name=0\n"
                 "title_inifile_namestring=表示名\n"
                 "title_combo_value=1\n"
                 "[Pos]\n"
                 "Width=320\n"
                 "Top=120\n"
                 "Left=220\n"
                 "[combo]\n"
                 "combo_down=0\n"
                 "downcount=5\n")
SETTINGS = ini_text(SETTINGS_TEXT)

NOT_AN_INTEGER = "'{}' は整数ではありません"

# The names MSAA gives the dialog's fields, in stacking order: each by the
# label right before it (the display name field by a hidden one). MSAA's role
# of an edit control.
FIELD_NAMES = ["INIファイル", "DATファイル", "横幅", "開くアプリ（マクロも一緒に書く）",
               "Shift+Enter時のアプリ（マクロも一緒に書く）", "設定ファイルを開くエディタ",
               "タイトルバーに表示する名前", "ドロップダウンの行数"]
ROLE_SYSTEM_TEXT = 42

# Pictures are taken once a window has had this long to paint itself.
PAINT_SETTLE = 0.4


class Win32SettingsEditorTest(WineTestCase):
    exe_variables = {"editor_exe": "DARTLAUNCHOPT_EXE"}

    def open_editor(self, settings=SETTINGS):
        self.write_ini(settings)
        editor = self.start_exe(self.editor_path)
        window = self.window_of(editor, CAPTION, EDITOR_CLASS)
        self.desktop.wait_active(window)
        return editor, window

    def replace_text(self, window, control, text):
        self.click_control(window, control)
        self.desktop.key("ctrl+a")
        self.desktop.type_text(text)
        self.wait_control_text(window, control, text)

    def wait_focus(self, window, place, what):
        """Waits for the control at `place` (left, top, width, height) in
        window `window` to have the keyboard focus (window_probe's "focus")."""
        seen = []

        def probe():
            listed = self.wine_window(window)
            seen[:] = [listed.focus]
            control = listed.control_at(place)
            return (listed.focus is not None and control is not None
                    and (listed.focus.window_class, listed.focus.place) == (control.window_class, control.place))

        wait_until(probe, 5, f"{what} at {place} to have the keyboard focus",
                   lambda: f"the focus is on {seen[-1] if seen else None}\n{self.situation()}")

    def wait_only_window(self, editor, window, what):
        wait_until(lambda: self.desktop.windows_of(editor.pid) == [window], 10, what, self.situation)

    def assert_unchanged(self, what):
        self.assertEqual(self.ini_bytes(), SETTINGS, f"settings file changed by {what}\n{self.situation()}")

    def test_typed_values_are_written_in_code_page_932_on_ok(self):
        typed_path = 'C:\\ビューア\\表示.exe "%D"'
        self.desktop.map_characters(typed_path)
        editor, window = self.open_editor()
        frame = self.desktop.frame_geometry(window)
        # Wine places the Windows frame; openbox's frame is a few pixels off it.
        self.assertLessEqual(max(abs(frame.x - 220), abs(frame.y - 120)), 8,
                             f"dialog frame {frame} not at the stored Left=220, Top=120")
        client = self.desktop.geometry(window)
        self.assertEqual((client.width, client.height), (328, 446), "client size")
        self.assertFalse(self.desktop.allowed_actions(window) & FIXED_SIZE_FORBIDS,
                         "the window manager lets the user resize or maximise the dialog")
        self.replace_text(window, EDIT_WIDTH, "$12C")
        self.replace_text(window, EDIT_SHIFT_APP_PATH, typed_path)
        self.replace_text(window, EDIT_DROP_DOWN_LINES, "12")
        self.click_control(window, BUTTON_OK)
        self.assert_exits(editor)

        # Only the edited values change; every other byte stays, and the
        # Japanese values that went through the dialog's UTF-16 fields and
        # back keep their CP932 bytes (second bytes of 0x5C included). Top
        # and Left are never written.
        expected = ini_text(SETTINGS_TEXT.replace("Width=320", "Width=300")
                            .replace("shift_app_path=\n", f"shift_app_path={typed_path}\n")
                            .replace("downcount=5", "downcount=12"))
        self.assertEqual(self.ini_bytes(), expected, self.situation())

    def test_cancel_or_close_box_after_editing_leave_file_byte_for_byte(self):
        for how in ("Cancel", "close box"):
            with self.subTest(how=how):
                self.next_case()
                editor, window = self.open_editor()
                self.replace_text(window, EDIT_WIDTH, "640")
                self.replace_text(window, EDIT_APP_PATH, "C:\\other.exe %P")
                if how == "Cancel":
                    self.click_control(window, BUTTON_CANCEL)
                else:
                    self.close(window)
                self.assert_exits(editor)
                self.assert_unchanged(how)

    def test_enter_and_escape_neither_save_nor_close(self):
        editor, window = self.open_editor()
        self.replace_text(window, EDIT_WIDTH, "640")
        self.desktop.key("Return", "Escape")
        time.sleep(0.5)  # time to end, if the keys wrongly did close the dialog
        self.assertTrue(editor.running(), "the dialog closed\n" + self.situation())
        self.assertEqual(self.desktop.windows_of(editor.pid), [window], self.situation())
        self.assert_unchanged("Enter and Esc")
        self.click_control(window, BUTTON_CANCEL)
        self.assert_exits(editor)

    def test_integer_field_with_letters_shows_error_and_writes_nothing(self):
        for field, name in ((EDIT_WIDTH, "width"), (EDIT_DROP_DOWN_LINES, "drop-down lines")):
            with self.subTest(field=name):
                self.next_case()
                editor, window = self.open_editor()
                self.replace_text(window, field, "abc")
                self.click_control(window, BUTTON_OK)
                box, listed = self.message_box_of(editor, window)
                self.assertEqual(listed.window_class, MESSAGE_BOX_CLASS, self.situation())
                self.assertEqual(listed.title, "dartlaunchopt")
                self.assertIn(NOT_AN_INTEGER.format("abc"), listed.texts("Static"), self.situation())
                self.assert_unchanged("a refused OK")
                self.desktop.wait_active(box)
                self.desktop.key("Return")
                self.desktop.wait_window(CAPTION, editor.pid, what="the dialog to stay")
                wait_until(lambda: self.desktop.windows_of(editor.pid) == [window], 10,
                           "the message box to close and the dialog to stay", self.situation)
                self.assertTrue(editor.running())
                self.click_control(window, BUTTON_CANCEL)
                self.assert_exits(editor)
                self.assert_unchanged("Cancel after the error")

    def test_focus_starts_on_the_settings_file_field_and_tab_follows_the_tab_order(self):
        # At each stop the number of Tab presses so far plus 100 is typed: a
        # field takes it in place of its text (Tab selects a field's text),
        # the buttons and boxes ignore it.
        editor, window = self.open_editor()
        for presses, (name, place) in enumerate(TAB_STOPS):
            if presses:
                self.desktop.key("Tab")
            self.wait_focus(window, place, f"after {presses} Tab presses, {name}")
            self.desktop.type_text(str(100 + presses))
        self.desktop.key("Tab")
        self.wait_focus(window, TAB_STOPS[0][1], "after the last stop, the settings file field again")
        self.desktop.key("shift+Tab")
        self.wait_focus(window, TAB_STOPS[-1][1], "Shift+Tab from the first stop, the last one")
        self.click_control(window, BUTTON_OK)
        self.assert_exits(editor)
        expected = ini_text(SETTINGS_TEXT.replace("dat_path=D:\\ソフト\\表.dat", "dat_path=102")
                            .replace("Width=320", "Width=104")
                            .replace('app_path=C:\\ツール\\エディタ.exe "%P"', "app_path=105")
                            .replace("shift_app_path=\n", "shift_app_path=107\n")
                            .replace("Edit_path=\n", "Edit_path=109\n")
                            .replace("downcount=5", "downcount=116"))
        self.assertEqual(self.ini_bytes().decode("cp932"), expected.decode("cp932"), self.situation())

    def test_focus_comes_back_to_the_control_that_opened_a_box_of_the_dialog(self):
        # The integer error's message box and a cancelled Open dialog, each
        # opened by a button that then has the focus; Space on it after the
        # box is gone opens the box again.
        for what, opener, prepare, dismiss in (
                ("the integer error box", BUTTON_OK, lambda window: self.replace_text(window, EDIT_WIDTH, "abc"),
                 "Return"),
                ("a cancelled Open dialog", BUTTON_BROWSE_APP, lambda window: None, "Escape")):
            with self.subTest(box=what):
                self.next_case()
                editor, window = self.open_editor()
                prepare(window)
                self.click_control(window, opener)
                for opened_by in ("a click", "Space"):
                    box, _ = self.message_box_of(editor, window)
                    self.desktop.wait_active(box)
                    self.desktop.key(dismiss)
                    self.wait_only_window(editor, window, f"{what} opened by {opened_by} to close")
                    self.desktop.wait_active(window)
                    self.wait_focus(window, opener, f"after {what} opened by {opened_by}, the button")
                    if opened_by == "a click":
                        self.desktop.key("space")
                self.click_control(window, BUTTON_CANCEL)
                self.assert_exits(editor)
                self.assert_unchanged(f"Cancel after {what}")

    def test_focus_comes_back_after_another_program_was_active(self):
        other = self.start("xmessage", ["xmessage", "-geometry", "+700+500", "another program"])
        other_window = self.desktop.wait_window("xmessage", what="xmessage's window")  # it sets no _NET_WM_PID
        editor, window = self.open_editor()
        self.desktop.key(*["Tab"] * 7)
        self.wait_focus(window, EDIT_SHIFT_APP_PATH, "after 7 Tab presses, the shift_app_path field")
        for back_by in ("Alt+Tab", "a click on the title bar"):
            with self.subTest(back_by=back_by):
                area = self.desktop.geometry(other_window)
                self.desktop.click(area.x + area.width // 2, area.y + 5)
                self.desktop.wait_active(other_window)
                if back_by == "Alt+Tab":
                    self.desktop.key("alt+Tab")
                else:
                    frame, client = self.desktop.frame_geometry(window), self.desktop.geometry(window)
                    self.desktop.click(frame.x + frame.width // 2, (frame.y + client.y) // 2)
                self.desktop.wait_active(window)
                self.wait_focus(window, EDIT_SHIFT_APP_PATH, f"back by {back_by}, the shift_app_path field")
        self.desktop.key("ctrl+a")
        self.desktop.type_text("back")
        self.wait_control_text(window, EDIT_SHIFT_APP_PATH, "back")
        self.click_control(window, BUTTON_CANCEL)
        self.assert_exits(editor)
        self.assertTrue(other.running(), "the other program ended")

    def test_screen_readers_hear_the_dialog_and_each_field_by_its_label(self):
        # What MSAA tells a screen reader (window_probe asks oleacc from its
        # own process), as far as Wine answers: the dialog by its caption,
        # each field by the label right before it, the rest by their
        # captions. Wine keeps none of the names set through the
        # accessibility property services (the "..." buttons'): there the
        # captions are heard.
        editor, window = self.open_editor()
        listed = self.wine_window(window)
        self.assertEqual(listed.accessible_name, CAPTION)
        told = [(c.window_class.lower(), c.accessible_role, c.accessible_name) for c in listed.children]
        fields = [name for kind, role, name in told if kind == "edit"]
        self.assertEqual(fields, FIELD_NAMES, self.situation())
        self.assertEqual({role for kind, role, name in told if kind == "edit"}, {ROLE_SYSTEM_TEXT})
        for control in listed.children:
            if control.window_class.lower() != "edit":
                self.assertEqual(control.accessible_name, control.text, control)
        self.click_control(window, BUTTON_CANCEL)
        self.assert_exits(editor)

    def take(self, name, window):
        """A picture of `window` with its frame, kept as an artifact, and the
        part inside the frame."""
        time.sleep(PAINT_SETTLE)
        frame = self.desktop.frame_geometry(window)
        client = self.desktop.geometry(window)
        picture = glyphs.Picture(*self.desktop.capture(frame))
        path = artifacts_dir() / f"{name}.png"
        picture.save_png(path)
        print(f"\nscreenshot: {path}")
        return picture.crop(client.x - frame.x, client.y - frame.y, client.width, client.height), path

    def assert_glyphs(self, picture, texts, path):
        report = glyphs.check_text(picture, texts)
        self.assertTrue(report.ok, f"{path}: texts {texts} drawn as boxes or not at all: {report}\n"
                                   + self.situation())

    def test_screenshots_show_japanese_captions(self):
        # The settings the Linux picture is taken with, so that the same texts show.
        editor, window = self.open_editor(ini_text(
            "[Path]\napp_path=\ndat_path=\nshift_app_path=\nEdit_path=\n"
            "[title]\ntitle_inifile=0\ntitle_inifile_name=0\ntitle_inifile_namestring=\ntitle_combo_value=0\n"
            "[Pos]\nWidth=320\nTop=80\nLeft=80\n[combo]\ncombo_down=0\ndowncount=5\n"))
        picture, path = self.take("win32-settings-editor", window)
        self.assert_glyphs(picture, test_screenshots.EDITOR_TEXTS, path)

        self.replace_text(window, EDIT_WIDTH, "abc")
        self.click_control(window, BUTTON_OK)
        box, listed = self.message_box_of(editor, window)
        picture, path = self.take("win32-settings-editor-integer-error", box)
        self.assert_glyphs(picture, [NOT_AN_INTEGER.format("abc"), "OK"], path)
        self.desktop.wait_active(box)
        self.desktop.key("Return")
        self.click_control(window, BUTTON_CANCEL)
        self.assert_exits(editor)


if __name__ == "__main__":
    unittest.main(verbosity=2)
