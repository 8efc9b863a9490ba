"""The resident front-ends of the launcher's table: every window asked for with
dartlaunch-show, as a hotkey runs it, and served by the resident launcher of
the desktop's user, whose window hides when it closes.

ColdResidentDriver: no launcher runs before a row; the client starts it, and
each case of a row starts from none again.
WarmResidentDriver: a launcher prepared as the autostart entry starts it
(--resident --prepare) before anything is written, and every row runs twice
on it: the second time from another folder with another environment, so
that nothing one show saw can leak into the next.
"""

from desktop import EXIT_TIMEOUT, START_TIMEOUT, end_pid, process_alive, wait_until
from driver_qt import QtDriver
from resident_client import ResidentClient


class ResidentDriver(ResidentClient, QtDriver):
    front_end = None
    prepared = False

    def setUp(self):
        super().setUp()
        self.server_pid = None
        self.addCleanup(self.end_server)
        if self.prepared:
            self.prepare()

    def prepare(self):
        """Starts the resident launcher as the autostart entry does."""
        self.start("prepared", [self.launcher_path, "--resident", "--prepare"])
        self.server_pid = self.wait_server()
        # As at login, where the hotkey comes later: a screen reader knows the
        # launcher before its first window is asked for. (Its accessibility
        # starts some hundred milliseconds after the program; a window shown
        # before that stays unknown to screen readers.)
        wait_until(lambda: self.accessibility.tree(self.server_pid, registered=True), START_TIMEOUT,
                   "the prepared launcher on the accessibility bus", self.situation)

    # --- the server -----------------------------------------------------------------

    def wait_server(self):
        """The pid of the resident launcher that takes connections on the socket."""
        return wait_until(self.serving_pid, START_TIMEOUT, "the resident launcher's socket", self.situation)

    def end_server(self):
        if self.server_pid is not None:
            end_pid(self.server_pid)
            self.server_pid = None
        self.socket_path.unlink(missing_ok=True)

    def next_case(self):
        """Ends what the case started, but a prepared launcher."""
        if self.prepared:
            self._end_programs(keep=(self.server_pid,))
        else:
            self.end_server()
            self._end_programs()
        self.record_path.unlink(missing_ok=True)

    # --- the window -------------------------------------------------------------

    def launch(self, *args):
        return self.launch_through(self.show_path, *args)

    def launch_through(self, link, *args):
        """Runs dartlaunch-show, or `link` to the launcher (made a link to
        dartlaunch-show), as a hotkey does, from the work folder with the
        case's mark; returns once it has its answer."""
        if link != self.show_path:
            link.unlink()
            link.symlink_to(self.show_path)
        client = self.start(f"show-{len(self.programs)}", [link, *args], CLIENT_MARK=self.client_mark)
        self.assertEqual(client.wait_exit(START_TIMEOUT, self.situation), 0, "dartlaunch-show's exit status")
        self.server_pid = self.wait_server()
        return client

    def launcher_pid(self):
        return self.server_pid

    def launcher_running(self):
        return process_alive(self.server_pid)

    def find_launcher_window(self, caption):
        return self.desktop.wait_window(caption, self.server_pid)

    def assert_closed(self):
        """The window hides; the launcher stays for the next show."""
        if self.launcher_window is not None:
            wait_until(lambda: not self.desktop.viewable(self.launcher_window), EXIT_TIMEOUT,
                       "the window to close", self.situation)
        self.assertTrue(self.launcher_running(), "the resident launcher ended\n" + self.situation())
        self.launcher_window = None

    def assert_stays_closed(self):
        wait_until(lambda: not self.desktop.windows_of(self.server_pid), EXIT_TIMEOUT,
                   "the message to close", self.situation)
        self.assertTrue(self.launcher_running(), "the resident launcher ended\n" + self.situation())

    def message_box(self):
        boxes = wait_until(lambda: [w for w in self.desktop.windows_of(self.server_pid)
                                    if w != self.launcher_window], 15, "the launcher's message box", self.situation)
        return boxes[0]

    # --- the programs' folder -------------------------------------------------------

    moving_programs = ("launcher_path", "editor_path", "show_path")

    def move_programs(self, name):
        """The launcher that served from the old folder ends; a prepared one
        is prepared again from the new folder."""
        if self.app_dir == self.root / name:
            return
        self.end_server()
        super().move_programs(name)
        if self.prepared:
            self.prepare()


class ColdResidentDriver(ResidentDriver):
    front_end = "qt-resident-cold"


class WarmResidentDriver(ResidentDriver):
    front_end = "qt-resident-warm"
    prepared = True

    def run_row(self, row):
        row.function(self)
        # Again from another folder, with another environment.
        self.next_case()
        self.work_dir = self.root / "work-again"
        self.work_dir.mkdir()
        self.client_mark = "two"
        row.function(self)
