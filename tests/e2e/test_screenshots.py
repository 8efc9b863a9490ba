"""One picture of each window on a real X desktop, kept for a person to look at
(their paths are printed), and checked to show its Japanese texts as glyphs,
not as rows of identical boxes (see glyphs.py)."""

import time
import unittest

import glyphs
from e2e_case import EDITOR_CAPTION, DesktopTestCase, artifacts_dir, wait_until

# Names that all begin with "m", so that typing m drops the list down over them.
NAMES = ["m日本語の文書", "m写真フォルダ", "m音楽プレーヤー", "m設定ファイル", "m会議メモ帳", "m東京駅時刻表"]
LIST_LINES = 5  # rows of the dropped-down list without combo_down

# The settings editor's captions that are enabled with every flag off (disabled
# ones are drawn too faint to count as ink), and the values shown in its fields.
EDITOR_TEXTS = ["INIファイル", "dartlaunch.ini", "DATファイル", "横幅", "320",
                "開くアプリ（マクロも一緒に書く）", "Shift+Enter時のアプリ（マクロも一緒に書く）",
                "設定ファイルを開くエディタ", "INIファイルをタイトルバーに表示", "選択内容をタイトルバーに表示",
                "コンボボックスをドロップダウンする", "5", "OK", "キャンセル", "..."]

# A font directory without Japanese characters (fonts-dejavu-core).
LATIN_FONTS = "/usr/share/fonts/truetype/dejavu"

MISSING_LIST_MESSAGE = "必要なDATファイルが見当たりません。"

# Pictures are taken once a window has had this long to paint itself.
PAINT_SETTLE = 0.4


class ScreenshotTest(DesktopTestCase):

    def settings(self, app_path):
        self.write_ini("[Path]\n"
                       f"app_path={app_path}\ndat_path=\nshift_app_path=\nEdit_path=\n"
                       "[title]\ntitle_inifile=0\ntitle_inifile_name=0\ntitle_inifile_namestring=\n"
                       "title_combo_value=0\n"
                       "[Pos]\nWidth=320\nTop=80\nLeft=80\n"
                       "[combo]\ncombo_down=0\ndowncount=5\n")

    def take(self, name, rect):
        time.sleep(PAINT_SETTLE)
        width, height, rgb = self.desktop.capture(rect)
        picture = glyphs.Picture(width, height, rgb)
        path = artifacts_dir() / f"{name}.png"
        picture.save_png(path)
        print(f"\nscreenshot: {path}")
        return picture, path

    def assert_glyphs(self, picture, texts, path):
        report = glyphs.check_text(picture, texts)
        self.assertTrue(report.ok, f"{path}: texts {texts} drawn as boxes or not at all: {report}\n"
                                   + self.situation())

    def test_launcher_with_list_dropped_down(self):
        self.settings(f"{self.recorder_exe} %P")
        self.write_dat(f"{name}=/srv/{i}" for i, name in enumerate(NAMES))
        launcher = self.start_launcher()
        window = self.launcher_window(launcher)
        self.desktop.type_text("m")
        popups = wait_until(lambda: self.desktop.popups_of(launcher.pid), 5, "the list to drop down",
                            self.situation)
        popup = self.desktop.geometry(popups[0])
        area = self.desktop.frame_geometry(window).union(popup)
        picture, path = self.take("launcher-list", area)
        in_list = picture.crop(popup.x - area.x, popup.y - area.y, popup.width, popup.height)
        # The first name is the completed, highlighted row; the next rows show
        # the following names as plain text.
        self.assert_glyphs(in_list, NAMES[1:LIST_LINES], path)
        self.desktop.key("Escape")
        self.assert_exits(launcher)

    def editor_picture(self, name, **env):
        self.settings("")
        editor = self.start("dartlaunchopt", [self.editor_path], **env)
        window = self.desktop.wait_window(EDITOR_CAPTION, editor.pid)
        client = self.desktop.geometry(window)
        frame = self.desktop.frame_geometry(window)
        picture, path = self.take(name, frame)
        return picture.crop(client.x - frame.x, client.y - frame.y, client.width, client.height), path

    def test_settings_editor(self):
        picture, path = self.editor_picture("settings-editor")
        self.assert_glyphs(picture, EDITOR_TEXTS, path)

    def test_check_fails_on_settings_editor_without_japanese_font(self):
        # The same dialog with only a Latin font to draw with: its Japanese
        # texts come out as boxes, and the check must say so.
        config = self.root / "fonts.conf"
        config.write_text(f"""<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>{LATIN_FONTS}</dir><cachedir>{self.root / "font-cache"}</cachedir></fontconfig>
""")
        picture, path = self.editor_picture("settings-editor-without-japanese-font", FONTCONFIG_FILE=config)
        report = glyphs.check_text(picture, EDITOR_TEXTS)
        self.assertFalse(report.ok, f"{path}: the check passed boxes: {report}")

    def test_start_up_message_box(self):
        self.settings(f"{self.recorder_exe} %P")  # no entry list beside it
        launcher = self.start_launcher()
        boxes = wait_until(lambda: self.desktop.windows_of(launcher.pid), 15, "the message box", self.situation)
        client = self.desktop.geometry(boxes[0])
        frame = self.desktop.frame_geometry(boxes[0])
        picture, path = self.take("start-up-message", frame)
        self.assert_glyphs(picture.crop(client.x - frame.x, client.y - frame.y, client.width, client.height),
                           [MISSING_LIST_MESSAGE, "OK"], path)
        self.desktop.wait_active(boxes[0])
        self.desktop.key("Return")
        launcher.wait_exit(describe=self.situation)


if __name__ == "__main__":
    unittest.main(verbosity=2)
