"""The resident launcher's client beside the programs of a test, and the
socket on which the launcher of the test's desktop answers it."""

import socket
import struct

from e2e_case import required_path


class ResidentClient:
    """A mixin of a DesktopTestCase: each test has dartlaunch-show beside its
    programs (show_path) and knows the socket of its user and display
    (socket_path)."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.show_exe = required_path("DARTLAUNCH_SHOW_EXE")

    def setUp(self):
        super().setUp()
        self.show_path = self.app_dir / "dartlaunch-show"
        self.show_path.write_bytes(self.show_exe.read_bytes())
        self.show_path.chmod(0o755)
        # The socket of this user and display, in the session's runtime folder.
        self.socket_path = self.desktop.home / f"dartlaunch-{self.desktop.display.replace(':', '_')}.socket"

    def serving_pid(self):
        """The pid of the launcher that takes connections on the socket now;
        None when none does (a file left by one that was killed takes none)."""
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
            try:
                probe.connect(str(self.socket_path))
            except OSError:
                return None
            pid, _, _ = struct.unpack("3i", probe.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED,
                                                             struct.calcsize("3i")))
            return pid
