"""The launcher's drop-down list as an X window: the window made for it once the
launcher's window is on screen is the one that drops down at the first key,
not destroyed and made again then, which costs the first keystroke more X
round trips and a window mapped twice over."""

import unittest

from e2e_case import DesktopTestCase, wait_until


def settings_text(recorder):
    return (f'[Path]\napp_path={recorder} "%P"\n'
            "[Pos]\nWidth=320\nTop=100\nLeft=150\n[combo]\ncombo_down=0\ndowncount=5\n")


class ListWindowTest(DesktopTestCase):

    def unmanaged_windows_of(self, pid):
        """Override-redirect top-level windows of process `pid`, mapped or not."""
        out = self.desktop.tool(["xwininfo", "-root", "-children"])
        ids = [int(line.split()[0], 16) for line in (raw.strip() for raw in out.splitlines())
               if line.startswith("0x")]
        return [w for w in ids if self.desktop.override_redirect(w) and self.desktop.pid_of(w) == pid]

    def test_the_list_drops_down_in_the_window_made_for_it_ahead(self):
        self.write_ini(settings_text(self.recorder_exe))
        self.write_dat(["mail=/var/mail", "memo=/srv/memo"])
        launcher = self.start_launcher()
        self.launcher_window(launcher)
        ahead = wait_until(lambda: self.unmanaged_windows_of(launcher.pid), 5,
                           "the list's window to be made", self.situation)
        self.desktop.type_text("m")
        shown = wait_until(lambda: self.desktop.popups_of(launcher.pid), 5, "the list to drop down",
                           self.situation)
        self.assertEqual([hex(w) for w in shown], [hex(w) for w in ahead],
                         "the list dropped down in another window than the one made for it\n"
                         + self.situation())
        self.assertEqual(self.unmanaged_windows_of(launcher.pid), ahead, self.situation())
        self.desktop.key("Escape")
        self.assert_exits(launcher)


if __name__ == "__main__":
    unittest.main(verbosity=2)
