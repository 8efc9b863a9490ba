"""The settings editor on a real X desktop: fields edited with the mouse and
the keyboard as a user does, OK and Cancel clicked, the settings file checked
byte for byte."""

import time
import unittest

from e2e_case import EDITOR_CAPTION, FIXED_SIZE_FORBIDS, DesktopTestCase, parse_ini, wait_until

# Places of the controls in the dialog's client area: (left, top, width, height).
EDIT_WIDTH = (96, 64, 81, 20)     # the width field
EDIT_APP_PATH = (48, 120, 241, 20)  # the app_path field
BUTTON_OK = (48, 408, 75, 25)
BUTTON_CANCEL = (200, 408, 75, 25)

# CR LF line ends, a comment and a section in other letter case: a file as a
# person may have written it, which only a write could change.
SETTINGS = (b"; written by hand\r\n"
            b"[PATH]\r\n"
            b"app_path=/usr/bin/editor \"%P\"\r\n"
            b"dat_path=/home/user/list.dat\r\n"
            b"shift_app_path=\r\n"
            b"Edit_path=\r\n"
            b"[title]\r\n"
            b"title_inifile=0\r\n"
            b"title_inifile_name=0\r\n"
            b"title_inifile_namestring=\r\n"
            b"title_combo_value=1\r\n"
            b"[Pos]\r\n"
            b"Width=320\r\n"
            b"Top=120\r\n"
            b"Left=220\r\n"
            b"[combo]\r\n"
            b"combo_down=0\r\n"
            b"downcount=5\r\n")


class SettingsEditorTest(DesktopTestCase):

    def open_editor(self):
        self.write_ini(SETTINGS)
        editor = self.start_editor()
        window = self.desktop.wait_window(EDITOR_CAPTION, editor.pid)
        self.desktop.wait_active(window)
        return editor, window

    def replace_text(self, window, control, text):
        self.click_control(window, control)
        self.desktop.key("ctrl+a")
        self.desktop.type_text(text)

    def test_width_in_hexadecimal_is_written_as_decimal_on_ok(self):
        editor, window = self.open_editor()
        frame = self.desktop.frame_geometry(window)
        self.assertEqual((frame.x, frame.y), (220, 120), "dialog at the stored Left, Top\n" + self.situation())
        client = self.desktop.geometry(window)
        self.assertEqual((client.width, client.height), (328, 446), "client size")
        self.assertFalse(self.desktop.allowed_actions(window) & FIXED_SIZE_FORBIDS,
                         "the window manager lets the user resize or maximise the dialog")
        self.replace_text(window, EDIT_WIDTH, "$12C")
        self.click_control(window, BUTTON_OK)
        self.assert_exits(editor)

        written = self.ini_bytes()
        values = parse_ini(written)
        self.assertEqual(values["pos"]["width"], "300", self.situation())
        # Top and Left are never written: their lines stay as they were.
        for line in (b"Top=120", b"Left=220"):
            self.assertIn(line, written.splitlines(), self.situation())
        # Everything else keeps its value.
        before = parse_ini(SETTINGS)
        for section, key in (("path", "app_path"), ("path", "dat_path"), ("title", "title_combo_value"),
                             ("combo", "downcount")):
            self.assertEqual(values[section][key], before[section][key], f"{section}/{key}")

    def test_width_that_is_no_integer_shows_error_and_writes_nothing(self):
        editor, window = self.open_editor()
        self.replace_text(window, EDIT_WIDTH, "300px")
        self.click_control(window, BUTTON_OK)
        boxes = wait_until(lambda: [w for w in self.desktop.windows_of(editor.pid) if w != window], 10,
                           "the conversion error's message box", self.situation)
        self.assertEqual(self.ini_bytes(), SETTINGS, "settings file changed by a refused OK")
        self.desktop.wait_active(boxes[0])
        self.desktop.key("Return")
        wait_until(lambda: self.desktop.windows_of(editor.pid) == [window], 10,
                   "the message box to close and the dialog to stay", self.situation)
        self.assertTrue(editor.running())
        self.click_control(window, BUTTON_CANCEL)
        self.assert_exits(editor)
        self.assertEqual(self.ini_bytes(), SETTINGS, "settings file changed")

    def test_enter_and_escape_neither_save_nor_close(self):
        editor, window = self.open_editor()
        self.replace_text(window, EDIT_WIDTH, "640")
        self.desktop.key("Return", "Escape")
        time.sleep(0.5)  # time to end, if the keys wrongly did close the dialog
        self.assertTrue(editor.running(), "the dialog closed\n" + self.situation())
        self.assertEqual(self.desktop.windows_of(editor.pid), [window], self.situation())
        self.assertEqual(self.ini_bytes(), SETTINGS, "settings file changed")
        self.click_control(window, BUTTON_CANCEL)
        self.assert_exits(editor)

    def test_cancel_or_close_box_after_editing_leave_file_byte_for_byte(self):
        for how in ("Cancel", "close box"):
            with self.subTest(how=how):
                self.next_case()
                editor, window = self.open_editor()
                self.replace_text(window, EDIT_WIDTH, "640")
                self.replace_text(window, EDIT_APP_PATH, "/bin/other %P")
                if how == "Cancel":
                    self.click_control(window, BUTTON_CANCEL)
                else:
                    self.desktop.key("alt+F4")  # openbox: close the active window
                self.assert_exits(editor)
                self.assertEqual(self.ini_bytes(), SETTINGS)


if __name__ == "__main__":
    unittest.main(verbosity=2)
