"""The launcher in the hands of the window manager, under openbox and under
fluxbox: moving the window by its title bar, with Alt and the mouse, or from
the window menu grabs the keyboard and pointer for a while, which is no switch
to another program: the launcher stays and stores the place it was moved to.
A real switch to another window, also one made while the window manager holds
the keyboard (Alt+Tab), still closes it."""

import time
import unittest

from e2e_case import DesktopTestCase, wait_until

# Longer than a window system takes to report that a grab took the focus
# away (Qt on X waits 400 ms for the focus to come back before it does).
GRAB_REPORTED = 0.8


def settings_text(recorder):
    return (f'[Path]\napp_path={recorder} "%P"\nEdit_path={recorder} edit\n'
            "[Pos]\nWidth=320\nTop=100\nLeft=150\n[combo]\ncombo_down=0\ndowncount=5\n")


class WindowManagerCases:
    """The cases, run by a test class per window manager."""

    def ready_launcher(self):
        self.write_ini(settings_text(self.recorder_exe))
        self.write_dat(["mail=/var/mail", "memo=/srv/memo"])
        launcher = self.start_launcher()
        return launcher, self.launcher_window(launcher)

    def drag(self, start, steps, modifier=None):
        """Presses the first button at `start` (with `modifier` held) and
        moves the pointer by `steps` one after another, then lets go."""
        x, y = start
        self.desktop.xdotool("mousemove", "--sync", x, y)
        if modifier:
            self.desktop.xdotool("keydown", modifier)
        self.desktop.xdotool("mousedown", 1)
        for dx, dy in steps:
            x, y = x + dx, y + dy
            self.desktop.xdotool("mousemove", "--sync", x, y)
            time.sleep(0.1)
        # Held past the moment the grab is reported as a loss of focus.
        time.sleep(GRAB_REPORTED)
        self.desktop.xdotool("mouseup", 1)
        if modifier:
            self.desktop.xdotool("keyup", modifier)

    def move_by_title_bar(self, window):
        frame, client = self.desktop.frame_geometry(window), self.desktop.geometry(window)
        title_y = (frame.y + client.y) // 2
        self.drag((frame.x + frame.width // 2, title_y), [(20, 15)] * 5)

    def move_with_alt_and_mouse(self, window):
        client = self.desktop.geometry(window)
        self.drag((client.x + 60, client.y + client.height // 2), [(20, 15)] * 5, modifier="alt")

    def assert_moved_and_kept(self, launcher, window, before, how):
        def moved_away():
            frame = self.desktop.frame_geometry(window)
            return frame is not None and (frame.x, frame.y) != (before.x, before.y)
        wait_until(moved_away, 5, f"the window to be moved ({how})", self.situation)
        time.sleep(0.3)
        self.assertTrue(launcher.running(), f"moving the window ({how}) closed the launcher\n" + self.situation())
        moved = self.desktop.frame_geometry(window)
        # The focus is back with the launcher: it takes keys as before.
        self.desktop.wait_active(window)
        self.desktop.type_text("me")
        self.desktop.key("Escape")  # closes the dropped-down list and the window
        self.assert_exits(launcher)
        self.assert_nothing_started()
        pos = self.ini()["pos"]
        self.assertEqual((pos["top"], pos["left"]), (str(moved.y), str(moved.x)),
                         f"the place stored after a move ({how}), frame {moved}\n" + self.situation())

    def test_moving_the_window_keeps_it_open_and_stores_the_new_place(self):
        for how, move in self.moves():
            with self.subTest(how=how):
                self.next_case()
                launcher, window = self.ready_launcher()
                before = self.desktop.frame_geometry(window)
                move(window)
                self.assert_moved_and_kept(launcher, window, before, how)

    def test_switching_to_another_window_with_alt_tab_closes(self):
        other = self.start("xmessage", ["xmessage", "-geometry", "+700+500", "another program"])
        other_window = self.desktop.wait_window("xmessage", what="xmessage's window")
        launcher, window = self.ready_launcher()
        # The window manager holds the keyboard while it cycles, then gives
        # the focus to the other window.
        self.desktop.key("alt+Tab")
        self.assert_exits(launcher)
        self.assert_nothing_started()
        self.assertEqual(self.desktop.active_window(), other_window, self.situation())
        self.assertEqual(self.ini()["pos"]["top"], "100")
        self.assertTrue(other.running(), "the other program ended")

    def moves(self):
        return [("title bar", self.move_by_title_bar), ("Alt and the mouse", self.move_with_alt_and_mouse)]


class OpenboxTest(WindowManagerCases, DesktopTestCase):
    window_manager = "openbox"

    def move_from_window_menu(self, window):
        # Alt+Space opens openbox's window menu; M is its Move, then the arrow
        # keys move the window and Enter ends the move.
        self.desktop.key("alt+space")
        time.sleep(GRAB_REPORTED)
        self.desktop.key("m")
        self.desktop.key(*["Right"] * 4, *["Down"] * 2)
        time.sleep(GRAB_REPORTED)
        self.desktop.key("Return")

    def moves(self):
        return super().moves() + [("window menu", self.move_from_window_menu)]


class FluxboxTest(WindowManagerCases, DesktopTestCase):
    window_manager = "fluxbox"


if __name__ == "__main__":
    unittest.main(verbosity=2)
