"""The resident launcher on a real X desktop: dartlaunch-show, run as a hotkey
runs it, starts the launcher the first time and asks the running one for its
window after that."""

import os
import re
import signal
import socket
import subprocess
import threading
import time
import unittest
from pathlib import Path

from desktop import EXIT_TIMEOUT, START_TIMEOUT, Program, process_alive
from e2e_case import LAUNCHER_CAPTION, DesktopTestCase, wait_until
from resident_client import ResidentClient


class ResidentTest(ResidentClient, DesktopTestCase):

    def setUp(self):
        super().setUp()
        rec = self.recorder_exe
        self.write_ini(f'[Path]\napp_path={rec} "%P"\n[Pos]\nWidth=320\nTop=100\nLeft=150\n')
        self.write_dat(["mail=/var/mail"])

    def show(self, name, cwd=None, **env):
        """Runs dartlaunch-show as a hotkey would, from `cwd`."""
        return self.run_in(name, [self.show_path], cwd, **env)

    def run_in(self, name, argv, cwd=None, **env):
        """Starts `argv` in the desktop session from `cwd` (the work folder by default)."""
        if cwd is None:
            return self.start(name, argv, **env)
        # start() runs programs in the work folder; this one runs elsewhere.
        environment = self.desktop.env(DARTLAUNCH_RECORD=self.record_path, XDG_CONFIG_HOME=self.config_home,
                                       **env)
        program = Program(name, argv, cwd, environment, self.log_dir)
        self.programs.append(program)
        return program

    def first_show(self, name, **env):
        """Runs the first dartlaunch-show, which starts the resident launcher
        and returns once its window is up; the launcher that serves now."""
        client = self.show(name, **env)
        self.assertEqual(client.wait_exit(START_TIMEOUT, self.situation), 0)
        server = self.server()
        self.assertEqual(os.getsid(server.pid), server.pid, "the resident launcher has no session of its own")
        return server

    def server(self):
        """The resident launcher that listens on the socket."""
        return _Pid(self.wait_listening())

    def wait_listening(self):
        """Waits until a resident launcher takes connections on the socket
        (a file left there by one that was killed takes none); its pid."""
        return wait_until(self.serving_pid, 10, "the resident launcher's socket", self.situation)

    def launch(self, server_pid, typed, expected_args, cwd, mark):
        """With the window of `server_pid` up: types, Enter, checks what started."""
        window = self.launcher_window(_Pid(server_pid))
        self.desktop.type_text(typed)
        self.desktop.key("Return")
        record = self.wait_record()
        self.assertEqual(record["arg"], [str(self.recorder_exe), *expected_args], self.situation())
        self.assertEqual(record["cwd"], [str(Path(cwd).resolve())], "the client's directory")
        self.assertIn(f"CLIENT_MARK={mark}", record["env"], "the client's environment")
        wait_until(lambda: not self.desktop.viewable(window), 5, "the window to close", self.situation)
        self.record_path.unlink()

    def test_hotkey_starts_the_launcher_once_and_reuses_it(self):
        first = self.first_show("show-1", CLIENT_MARK="one")
        # The first client becomes the resident launcher: its window comes up.
        self.launch(first.pid, "ma", ["/var/mail"], self.work_dir, "one")
        self.assertTrue(first.running(), "the resident launcher ended after its window closed\n"
                        + self.situation())

        # While it is hidden: a new entry, another template.
        rec = self.recorder_exe
        self.write_ini(f'[Path]\napp_path={rec} edited "%P"\n[Pos]\nWidth=320\nTop=100\nLeft=150\n')
        self.write_dat(["mail=/var/mail", "memo=/srv/memo"])
        elsewhere = self.root / "elsewhere"
        elsewhere.mkdir()
        second = self.show("show-2", cwd=elsewhere, CLIENT_MARK="two")
        self.assertEqual(second.wait_exit(EXIT_TIMEOUT, self.situation), 0)
        self.launch(first.pid, "me", ["edited", "/srv/memo"], elsewhere, "two")

        # Moved and closed with Esc: the next window opens where this one was.
        third = self.show("show-3", CLIENT_MARK="three")
        window = self.launcher_window(_Pid(first.pid))
        self.assertEqual(third.wait_exit(EXIT_TIMEOUT, self.situation), 0)
        self.desktop.xdotool("windowmove", "--sync", window, 420, 260)
        moved = wait_until(lambda: (lambda g: g if (g.x, g.y) != (150, 100) else None)(
            self.desktop.frame_geometry(window)), 5, "the window to move", self.situation)
        self.desktop.key("Escape")
        wait_until(lambda: not self.desktop.viewable(window), 5, "the window to close", self.situation)
        self.assertEqual(self.written_geometry(), (str(moved.width), str(moved.y), str(moved.x)))
        fourth = self.show("show-4", CLIENT_MARK="four")
        window = self.launcher_window(_Pid(first.pid))
        self.assertEqual(self.desktop.frame_geometry(window), moved, self.situation())
        self.assertEqual(fourth.wait_exit(EXIT_TIMEOUT, self.situation), 0)
        self.desktop.key("Escape")

        # --quit ends it, and its socket with it.
        done = self.start("show-quit", [self.show_path, "--quit"])
        self.assertEqual(done.wait_exit(EXIT_TIMEOUT, self.situation), 0)
        first.wait_exit(EXIT_TIMEOUT, self.situation)
        self.assertFalse(self.socket_path.exists())

    def test_a_window_after_the_window_manager_has_gone_takes_its_whole_size(self):
        # Each window is built for the frame the last one had; when the window
        # manager that framed it has gone, the next has no frame and takes the
        # whole outer size (320 by 47) rather than keeping the framed one.
        first = self.first_show("show-1")
        window = self.launcher_window(_Pid(first.pid))
        framed = self.desktop.geometry(window)
        self.assertLess(framed.height, 47, "openbox's frame takes its part of the height\n" + self.situation())
        self.desktop.key("Escape")
        wait_until(lambda: not self.desktop.viewable(window), 5, "the window to close", self.situation)
        self.desktop.stop_window_manager()
        self.addCleanup(self.desktop.start_window_manager)
        second = self.show("show-2")
        self.assertEqual(second.wait_exit(EXIT_TIMEOUT, self.situation), 0)

        def unframed_window():
            # No window manager lists the windows: the launcher's is a child
            # of the root window.
            return [w for w in self.desktop.viewable_children_of_root()
                    if not self.desktop.override_redirect(w) and self.desktop.pid_of(w) == first.pid]

        window = wait_until(unframed_window, START_TIMEOUT, "the launcher's window", self.situation)[0]
        wait_until(lambda: (lambda g: g if g is not None and (g.width, g.height) == (320, 47) else None)(
            self.desktop.geometry(window)), 5, "the window to take its whole size", self.situation)
        self.desktop.key("Escape")
        wait_until(lambda: not self.desktop.viewable(window), 5, "the window to close", self.situation)

    def test_leftover_socket_is_replaced_and_a_second_launcher_hands_over(self):
        # A launcher that was killed left its socket file.
        self.socket_path.unlink(missing_ok=True)
        leftover = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        leftover.bind(str(self.socket_path))
        leftover.close()
        first = self.first_show("show-1", CLIENT_MARK="one")
        self.launch(first.pid, "ma", ["/var/mail"], self.work_dir, "one")

        # A second resident launcher does not start: it hands its request to
        # the one that serves, whose window comes up.
        second = self.start("second", [self.launcher_path, "--resident"])
        self.assertEqual(second.wait_exit(EXIT_TIMEOUT, self.situation), 0)
        self.assertIn("already answers", second.stderr_path.read_text())
        self.assertTrue(first.running())
        self.launcher_window(_Pid(first.pid))
        self.desktop.key("Escape")

    def test_hotkey_again_while_the_window_is_up_keeps_it(self):
        first = self.first_show("show-1", CLIENT_MARK="one")
        window = self.launcher_window(_Pid(first.pid))
        self.desktop.type_text("m")
        again = self.show("show-2", CLIENT_MARK="two")
        self.assertEqual(again.wait_exit(EXIT_TIMEOUT, self.situation), 0)
        self.assertEqual(self.launcher_window(_Pid(first.pid)), window, "the window was replaced")
        self.desktop.key("Return")  # what was typed is still there
        record = self.wait_record()
        self.assertEqual(record["arg"], [str(self.recorder_exe), "/var/mail"], self.situation())

    def test_start_up_message_waits_for_the_request(self):
        log = self.root / "messages.log"
        first = self.first_show("show-1", CLIENT_MARK="one", DARTLAUNCH_MESSAGE_LOG=log)
        window = self.launcher_window(_Pid(first.pid))
        # The entry list goes while the window is up: the next window, built
        # when this one closes, would report it, but only when asked for.
        self.dat_path.unlink()
        self.desktop.key("Escape")
        wait_until(lambda: not self.desktop.viewable(window), 5, "the window to close", self.situation)
        time.sleep(0.5)
        self.assertFalse(log.exists(), "a message came before any request: " +
                         (log.read_text() if log.exists() else ""))
        second = self.show("show-2", CLIENT_MARK="two")
        self.assertEqual(second.wait_exit(EXIT_TIMEOUT, self.situation), 0)
        # The client is answered as the request is taken, before it is served.
        wait_message(log, self.situation)
        self.assertEqual(log.read_text(), "必要なDATファイルが見当たりません。\n")
        self.assertEqual(self.desktop.find_window(pid=first.pid), [], "a window without its list came up")
        # With the list back, the next request shows the window again.
        self.write_dat(["mail=/var/mail"])
        self.show("show-3", CLIENT_MARK="three")
        self.launch(first.pid, "ma", ["/var/mail"], self.work_dir, "three")

    def test_started_at_login_it_shows_nothing_until_asked(self):
        # As the autostart entry starts it.
        server = self.start("login", [self.launcher_path, "--resident", "--prepare"])
        self.wait_listening()
        shown = self.desktop.find_window(pid=server.pid)
        self.assertEqual(shown, [], "a window came up at login\n" + self.situation())
        client = self.show("show-1", CLIENT_MARK="one")
        self.assertEqual(client.wait_exit(EXIT_TIMEOUT, self.situation), 0)
        self.launch(server.pid, "ma", ["/var/mail"], self.work_dir, "one")

    def test_help_and_version_answer_without_asking_or_starting_a_launcher(self):
        # Run as a hotkey would, in the desktop session: once with a resident
        # launcher's socket listening (it must not be asked), once with none
        # (none may be started).
        expected = {"--help": r"Usage: dartlaunch-show \[SETTINGS-FILE\]\n(.*\n)+See dartlaunch-show\(1\)\.\n",
                    "--version": r"dartlaunch-show \d+\.\d+\.\d+\n"}
        env = self.desktop.env(XDG_CONFIG_HOME=self.config_home)
        self.socket_path.unlink(missing_ok=True)
        for listening in (True, False):
            listener = None
            if listening:
                listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                listener.bind(str(self.socket_path))
                listener.listen(4)
                listener.setblocking(False)
            try:
                for option, pattern in expected.items():
                    with self.subTest(option=option, listening=listening):
                        done = subprocess.run([self.show_path, option], cwd=self.work_dir, env=env,
                                              capture_output=True, text=True, stdin=subprocess.DEVNULL,
                                              timeout=EXIT_TIMEOUT)
                        self.assertEqual((done.returncode, done.stderr), (0, ""), done.stdout)
                        self.assertRegex(done.stdout, re.compile(pattern + r"\Z"))
                        if listener is not None:
                            with self.assertRaises(BlockingIOError, msg="the client asked the socket"):
                                listener.accept()[0].close()
                        else:
                            self.assertFalse(self.socket_path.exists(), "a resident launcher was started")
                        self.assertEqual(self.desktop.find_window(LAUNCHER_CAPTION), [], self.situation())
            finally:
                if listener is not None:
                    listener.close()
                    self.socket_path.unlink(missing_ok=True)
        self.assertFalse(self.config_home.exists(), "--help or --version made a user's folder")

    def test_relative_entry_list_is_the_clients(self):
        # dat_path=rel.dat names a list in the folder of whoever asks.
        rec = self.recorder_exe
        self.write_ini(f'[Path]\napp_path={rec} "%P"\ndat_path=rel.dat\n[Pos]\nWidth=320\nTop=100\nLeft=150\n')
        prog, asking = self.root / "prog", self.root / "cwd"
        for folder in (prog, asking):
            folder.mkdir()
            self.write_dat([f"mail=/{folder.name}/mail"], folder / "rel.dat")
        # Prepared in prog/, asked from cwd/: the window reads cwd/rel.dat.
        log = self.root / "messages.log"
        server = self.run_in("login", [self.launcher_path, "--resident", "--prepare"], prog,
                             DARTLAUNCH_MESSAGE_LOG=log)
        self.wait_listening()
        time.sleep(0.5)  # the window prepared for prog/
        self.show("show-1", cwd=asking, CLIENT_MARK="one")
        self.launch(server.pid, "ma", ["/cwd/mail"], asking, "one")
        # The next window, prepared after that one, serves prog/ with its own list.
        self.show("show-2", cwd=prog, CLIENT_MARK="two")
        self.launch(server.pid, "ma", ["/prog/mail"], prog, "two")
        self.show("show-3", cwd=asking, CLIENT_MARK="three")
        self.launch(server.pid, "ma", ["/cwd/mail"], asking, "three")
        # A client whose folder is gone (it cannot even name it) finds no
        # list there, as a launcher started there would: never cwd/rel.dat of
        # the request before.
        gone = self.root / "gone"
        gone.mkdir()
        client = self.run_in("show-4", ["sh", "-c", 'rmdir "$PWD" && exec "$0"', str(self.show_path)], gone,
                             CLIENT_MARK="four")
        self.assertEqual(client.wait_exit(EXIT_TIMEOUT, self.situation), 0)
        wait_message(log, self.situation)
        self.assertEqual(log.read_text(), "必要なDATファイルが見当たりません。\n", self.situation())
        self.assertEqual(self.desktop.find_window(pid=server.pid), [], "a window came up for the gone folder")
        self.show("show-5", cwd=asking, CLIENT_MARK="five")
        self.launch(server.pid, "ma", ["/cwd/mail"], asking, "five")

    def test_the_client_has_its_answer_while_a_start_up_message_is_open(self):
        server = self.start("login", [self.launcher_path, "--resident", "--prepare"])
        self.wait_listening()
        self.ini_path.unlink()  # start-up says so, and starts the settings editor after OK
        client = self.show("show-1", CLIENT_MARK="one")
        boxes = wait_until(lambda: self.desktop.windows_of(server.pid), 10, "the message box", self.situation)
        # Answered at once, not when the box closes (and so never asked twice).
        self.assertEqual(client.wait_exit(EXIT_TIMEOUT, self.situation), 0)
        self.assertTrue(self.desktop.viewable(boxes[0]), "the box went away by itself")
        self.desktop.wait_active(boxes[0])
        self.desktop.key("Return")
        wait_until(lambda: len(self.started_editors()) == 1, 10, "the settings editor", self.situation)
        time.sleep(1.0)
        self.assertEqual(self.desktop.windows_of(server.pid), [], "a second box came up")
        self.assertEqual(len(self.started_editors()), 1, "the settings editor started twice")

    def test_the_window_answers_keys_while_connections_dawdle(self):
        first = self.first_show("show-1", CLIENT_MARK="one")
        window = self.launcher_window(_Pid(first.pid))
        # Connections that send nothing, or a byte now and then.
        stop = threading.Event()
        idle = []
        for _ in range(50):
            connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            connection.connect(str(self.socket_path))
            idle.append(connection)

        def dawdle():
            while not stop.is_set():
                try:
                    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as slow:
                        slow.connect(str(self.socket_path))
                        for byte in b"aslow.ini\0":
                            if stop.wait(0.2):
                                return
                            slow.send(bytes([byte]))
                except OSError:
                    pass  # cut off by the launcher: again
        dawdler = threading.Thread(target=dawdle)
        dawdler.start()
        try:
            # Another client is answered, and typed keys are handled, now.
            second = self.show("show-2", CLIENT_MARK="two")
            self.assertEqual(second.wait_exit(5, self.situation), 0)
            self.desktop.type_text("ma")
            self.desktop.key("Return")
            record = self.wait_record(5)
            self.assertEqual(record["arg"], [str(self.recorder_exe), "/var/mail"], self.situation())
            wait_until(lambda: not self.desktop.viewable(window), 5, "the window to close", self.situation)
        finally:
            stop.set()
            dawdler.join()
            for connection in idle:
                connection.close()

    def test_one_launcher_for_a_display_whatever_its_screen_number(self):
        first = self.first_show("show-1", CLIENT_MARK="one")
        window = self.launcher_window(_Pid(first.pid))
        self.desktop.key("Escape")
        wait_until(lambda: not self.desktop.viewable(window), 5, "the window to close", self.situation)
        second = self.show("show-2", CLIENT_MARK="two", DISPLAY=self.desktop.display + ".0")
        self.assertEqual(second.wait_exit(EXIT_TIMEOUT, self.situation), 0)
        self.launch(first.pid, "ma", ["/var/mail"], self.work_dir, "two")

    def test_a_script_calling_the_client_goes_on_once_the_window_is_up(self):
        # Its output read through a pipe, as $(...) does: the launcher that
        # stays must hold neither the script nor the pipe.
        script = f'"{self.show_path}" work.ini; echo "went on $?"'
        environment = self.desktop.env(DARTLAUNCH_RECORD=self.record_path, XDG_CONFIG_HOME=self.config_home,
                                       CLIENT_MARK="script")
        self.write_ini(f'[Path]\napp_path={self.recorder_exe} "%P"\n', self.app_dir / "work.ini")
        done = subprocess.run(["sh", "-c", script], cwd=self.work_dir, env=environment, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=START_TIMEOUT)
        self.assertEqual(done.stdout, b"went on 0\n", done.stderr)
        server = self.server()
        window = self.launcher_window(server)
        self.assertTrue(self.desktop.viewable(window))
        self.assertEqual(os.getsid(server.pid), server.pid, "the resident launcher has no session of its own")
        self.launch(server.pid, "ma", ["/var/mail"], self.work_dir, "script")

    def test_a_stopped_launcher_leaves_the_window_to_the_client(self):
        server = self.first_show("show-1", CLIENT_MARK="one")
        window = self.launcher_window(server)
        self.desktop.key("Escape")
        wait_until(lambda: not self.desktop.viewable(window), 5, "the window to close", self.situation)
        time.sleep(0.5)  # the next window prepared
        os.kill(server.pid, signal.SIGSTOP)
        try:
            # The client waits briefly, then is the one-shot launcher itself.
            client = self.show("show-2", CLIENT_MARK="two")
            self.launch(client.pid, "ma", ["/var/mail"], self.work_dir, "two")
            self.assertEqual(client.wait_exit(EXIT_TIMEOUT, self.situation), 0)
        finally:
            os.kill(server.pid, signal.SIGCONT)
        # Going on, the launcher does not show the window for the request
        # its client gave up on.
        time.sleep(1.0)
        self.assertEqual(self.desktop.windows_of(server.pid), [], "the withdrawn request was served")
        self.assertTrue(server.running())


def wait_message(log, describe):
    """Waits for a whole line in the message log `log` (the launcher creates
    the file, then writes the line)."""
    wait_until(lambda: log.exists() and log.read_text().endswith("\n"), 5, "the message", describe)


class _Pid:
    """Stands for a program known only by its process id."""

    def __init__(self, pid):
        self.pid = pid

    def running(self):
        return process_alive(self.pid)

    def wait_exit(self, timeout, describe=None):
        wait_until(lambda: not self.running(), timeout, f"process {self.pid} to end", describe)


if __name__ == "__main__":
    unittest.main(verbosity=2)
