"""What only the Windows launcher, dartlaunch.exe under Wine on a real X
desktop, shows: a picture of its dropped-down list with Japanese names
checked to show them as glyphs, and a Japanese input method's composition
completing nothing until it is committed. The behaviours that every front-end
shares are the rows of rows_launcher.py."""

import time
import unittest

import glyphs
import test_screenshots
from desktop import wait_until
from driver_launcher import STORED_POS, pos_lines
from driver_win32 import Win32Driver
from e2e_case import artifacts_dir
from input_method import InputMethod
from wine_case import LAUNCHER_CLASS, WineTestCase, ini_text, windows_path

CAPTION = "DartLaunch"

# Pictures are taken once a window has had this long to paint itself.
PAINT_SETTLE = 0.4


class Win32LauncherPictureTest(Win32Driver):

    def test_screenshot_of_dropped_down_list_shows_japanese_names(self):
        names = test_screenshots.NAMES
        self.files(settings=self.settings_text(pos=pos_lines(320, 80, 80)),
                   entries=[f"{name}=/{i}" for i, name in enumerate(names)])
        window = self.open_launcher()
        self.type_completing("m", names[0])
        popup = self.wait_list_down()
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
        self.key("Escape")
        self.assert_closed()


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
        self.write_ini(ini_text(f'[Path]\napp_path={rec} "%P"\n[Pos]\n{STORED_POS}'))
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
