"""What only the Windows settings editor, dartlaunchopt.exe under Wine on a
real X desktop, shows: what MSAA tells a screen reader about its dialog, and
pictures of the dialog and its integer error box checked to show their
Japanese texts as glyphs. The behaviours that every front-end shares are the
rows of rows_settings_editor.py."""

import time
import unittest

import glyphs
import test_screenshots
from driver_editor import EDITOR_CAPTION
from driver_win32_editor import Win32EditorDriver
from e2e_case import artifacts_dir
from rows_settings_editor import NOT_AN_INTEGER
from wine_case import WineTestCase, ini_text

# A file with a value in every field, as a user has it.
SETTINGS = ini_text("[Path]\napp_path=C:\\ツール\\エディタ.exe \"%P\"\ndat_path=D:\\ソフト\\表.dat\n"
                    "shift_app_path=\nEdit_path=\n"
                    "[title]\ntitle_inifile=0\ntitle_inifile_name=0\ntitle_inifile_namestring=表示名\n"
                    "title_combo_value=1\n"
                    "[Pos]\nWidth=320\nTop=120\nLeft=220\n[combo]\ncombo_down=0\ndowncount=5\n")

# The names MSAA gives the dialog's fields, in stacking order: each by the
# label right before it (the display name field by a hidden one). MSAA's role
# of an edit control.
FIELD_NAMES = ["INIファイル", "DATファイル", "横幅", "開くアプリ（マクロも一緒に書く）",
               "Shift+Enter時のアプリ（マクロも一緒に書く）", "設定ファイルを開くエディタ",
               "タイトルバーに表示する名前", "ドロップダウンの行数"]
ROLE_SYSTEM_TEXT = 42

# Pictures are taken once a window has had this long to paint itself.
PAINT_SETTLE = 0.4


class Win32SettingsEditorTest(Win32EditorDriver, WineTestCase):
    exe_variables = {"editor_exe": "DARTLAUNCHOPT_EXE"}

    def open_with(self, settings, typing=""):
        self.write_ini(settings)
        return self.open_editor(typing=typing)

    def test_screen_readers_hear_the_dialog_and_each_field_by_its_label(self):
        # What MSAA tells a screen reader (window_probe asks oleacc from its
        # own process), as far as Wine answers: the dialog by its caption,
        # each field by the label right before it, the rest by their
        # captions. Wine keeps none of the names set through the
        # accessibility property services (the "..." buttons'): there the
        # captions are heard.
        self.open_with(SETTINGS)
        listed = self.wine_window(self.editor_dialog)
        self.assertEqual(listed.accessible_name, EDITOR_CAPTION)
        told = [(c.window_class.lower(), c.accessible_role, c.accessible_name) for c in listed.children]
        fields = [name for kind, role, name in told if kind == "edit"]
        self.assertEqual(fields, FIELD_NAMES, self.situation())
        self.assertEqual({role for kind, role, name in told if kind == "edit"}, {ROLE_SYSTEM_TEXT})
        for control in listed.children:
            if control.window_class.lower() != "edit":
                self.assertEqual(control.accessible_name, control.text, control)
        self.click_on("Cancel")
        self.assert_exits(self.editor_program)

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
        self.open_with(ini_text(
            "[Path]\napp_path=\ndat_path=\nshift_app_path=\nEdit_path=\n"
            "[title]\ntitle_inifile=0\ntitle_inifile_name=0\ntitle_inifile_namestring=\ntitle_combo_value=0\n"
            "[Pos]\nWidth=320\nTop=80\nLeft=80\n[combo]\ncombo_down=0\ndowncount=5\n"), typing="abc")
        picture, path = self.take("win32-settings-editor", self.editor_dialog)
        self.assert_glyphs(picture, test_screenshots.EDITOR_TEXTS, path)

        self.set_field("width", "abc")
        self.click_on("OK")
        box = self.wait_box()
        picture, path = self.take("win32-settings-editor-integer-error", box.window)
        self.assert_glyphs(picture, [NOT_AN_INTEGER.format("abc"), "OK"], path)
        self.dismiss_box(box, "Return")
        self.click_on("Cancel")
        self.assert_exits(self.editor_program)


if __name__ == "__main__":
    unittest.main(verbosity=2)
