"""The Wine prefix of the Windows end-to-end suites (wine.py) is made whatever
the timing of Wine's own start-up: Debian's Wine notes the name of the wine
server's folder in the prefix's file "wineserver", and a program that finds
that note empty (the server is writing it) removes it and ends with "fixed a
temporary directory error, please try running the same command again". Each
case here leaves the note empty at one of the moments a start can meet it.
No X display is needed: wineboot and the wine server run without one."""

import os
import unittest

from desktop import become_subreaper, end_cleanly_on_sigterm
from wine import WINE, WinePrefix


class NoDesktop:
    """The environment of a program started without an X display."""

    def env(self, **extra):
        env = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update({key: str(value) for key, value in extra.items()})
        return env


class NoteEmptiedAfterTheServersStart(WinePrefix):
    """A prefix whose note is found empty by wineboot, the first program run
    once the server has started (the first time only)."""

    emptied = False

    def _start_server(self):
        super()._start_server()
        if not self.emptied:
            self.emptied = True
            (self.path / "wineserver").write_text("")


class WinePrefixTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        become_subreaper()
        end_cleanly_on_sigterm()

    def test_prefix_is_made_when_its_server_folder_note_is_found_empty(self):
        for when, prefix_class in (("by the server at its start", WinePrefix),
                                   ("by wineboot", NoteEmptiedAfterTheServersStart)):
            with self.subTest(when=when):
                prefix = prefix_class(NoDesktop())
                self.addCleanup(prefix.stop)
                if prefix_class is WinePrefix:
                    prefix.path.mkdir()
                    (prefix.path / "wineserver").write_text("")
                prefix.create()
                self.assertIsNotNone(prefix.server, "no wine server of the harness's own")
                self.assertIsNone(prefix.server.poll(), "the prefix's wine server ended")
                folders = prefix._server_folders()
                self.assertTrue([f for f in folders if (f / "socket").exists()],
                                f"no socket of the prefix's wine server in {folders}")
                folders = prefix.server_folders | set(folders)
                self.assertIn(prefix.server.pid, prefix.processes(), "the server serves another prefix")
                out = prefix._run([WINE, "cmd", "/c", "echo", "ready"], "running a program in the prefix")
                self.assertIn(b"ready", out)
                prefix.stop()
                self.assertFalse([f for f in folders if f.exists()], "the wine server's folders are left behind")


if __name__ == "__main__":
    unittest.main(verbosity=2)
