"""The programs on the desktop stacks users have besides plain X11 with
openbox: a real input method (fcitx5 with the anthy engine) composing Japanese
while the list is down, a Russian keyboard layout, Wayland sessions under
weston (through Xwayland, and native), and no display at all."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from desktop import (EXIT_TIMEOUT, START_TIMEOUT, Program, WaitTimeout, _end_with_parent, become_subreaper,
                     end_cleanly_on_sigterm, end_pid, temporary_dirs, wait_until)
from e2e_case import DesktopTestCase, parse_ini, required_path
from input_method import InputMethod



def settings_text(recorder, pos="Width=320\nTop=100\nLeft=150\n"):
    return (f'[Path]\napp_path={recorder} "%P"\nEdit_path={recorder} edit\n'
            f"[Pos]\n{pos}[combo]\ncombo_down=0\ndowncount=5\n")


class NoDisplayTest(unittest.TestCase):
    """Started where no display can be opened: one line of our own, status 1,
    no abort, nothing written."""

    def test_both_programs_name_the_display_in_one_line_and_write_nothing(self):
        programs = [required_path("DARTLAUNCH_EXE"), required_path("DARTLAUNCHOPT_EXE")]
        with tempfile.TemporaryDirectory(prefix="dartlaunch-e2e-nodisplay-") as root:
            root = Path(root)
            base = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
            base.update(XDG_RUNTIME_DIR=str(root), HOME=str(root))
            # A display number no X server serves (none has its lock file).
            number = next(n for n in range(65, 1000) if not Path(f"/tmp/.X{n}-lock").exists()
                          and not Path(f"/tmp/.X11-unix/X{n}").exists())
            # environment (None: unset) -> the line, after the program's name
            cases = [("neither DISPLAY nor WAYLAND_DISPLAY", {},
                      "cannot open a display: set DISPLAY or WAYLAND_DISPLAY"),
                     ("an X server that is not there", {"DISPLAY": f":{number}"},
                      f"cannot open the X display :{number} (DISPLAY)"),
                     ("a Wayland socket that is not there", {"WAYLAND_DISPLAY": "no-such-socket"},
                      "cannot open the Wayland display no-such-socket (WAYLAND_DISPLAY)"),
                     ("both, the X server is used", {"DISPLAY": f":{number}.0", "WAYLAND_DISPLAY": "no-such-socket"},
                      f"cannot open the X display :{number}.0 (DISPLAY)"),
                     ("both, Wayland chosen", {"DISPLAY": f":{number}", "WAYLAND_DISPLAY": "no-such-socket",
                                               "QT_QPA_PLATFORM": "wayland"},
                      "cannot open the Wayland display no-such-socket (WAYLAND_DISPLAY)"),
                     ("a Wayland socket's name without a runtime folder",
                      {"WAYLAND_DISPLAY": "wayland-0", "XDG_RUNTIME_DIR": None},
                      "cannot open the Wayland display wayland-0 (WAYLAND_DISPLAY): XDG_RUNTIME_DIR is not set"),
                     ("X chosen, only a Wayland socket", {"WAYLAND_DISPLAY": "no-such-socket",
                                                          "QT_QPA_PLATFORM": "xcb"},
                      "cannot open a display: set DISPLAY or WAYLAND_DISPLAY")]
            ini = root / "dartlaunch.ini"
            ini.write_bytes(b"[Pos]\nWidth=300\n")
            (root / "dartlaunch.dat").write_bytes(b"mail=/var/mail\n")
            for program in programs:
                shutil.copy2(program, root / program.name)
            files = sorted(p.name for p in root.iterdir())
            for program in programs:
                for what, extra, line in cases:
                    with self.subTest(program=program.name, environment=what):
                        env = {k: v for k, v in {**base, **extra}.items() if v is not None}
                        done = subprocess.run([root / program.name], cwd=root, env=env,
                                              capture_output=True, stdin=subprocess.DEVNULL, timeout=EXIT_TIMEOUT)
                        self.assertEqual(done.returncode, 1, done.stderr.decode(errors="replace"))
                        self.assertEqual(done.stderr.decode(errors="replace"), f"{program.name}: {line}\n")
                        self.assertEqual(ini.read_bytes(), b"[Pos]\nWidth=300\n")
                        self.assertEqual(sorted(p.name for p in root.iterdir()), files)


class InputMethodTest(DesktopTestCase):
    """fcitx5 with anthy, reached through Qt's fcitx5 front-end over a session
    bus of the test's own, as a Japanese user types."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.input_method = InputMethod(cls.desktop, cls.desktop.home)
        cls.addClassCleanup(cls.input_method.stop)
        cls.input_method.start()

    def test_composing_with_the_list_down_completes_and_starts_the_entry(self):
        rec = self.recorder_exe
        self.write_ini(settings_text(rec))
        self.write_dat(["にほんごのほん=/srv/nihongo", "にほんしゅ=/srv/sake", "mail=/var/mail"])
        launcher = self.start("dartlaunch-im", [self.launcher_path], **self.input_method.env)
        self.launcher_window(launcher)
        # The field's input context reaches fcitx5 over the bus; then Ctrl+Space
        # switches anthy on, as a user does.
        self.input_method.switch_on(self.situation)
        self.desktop.type_text("nihonn")
        self.desktop.key("Return")  # commits にほん: the list drops down and completes
        wait_until(lambda: self.desktop.popups_of(launcher.pid), 5, "the entry list to drop down", self.situation)
        # With the list down the input method must still compose: "go" is ご.
        self.assertEqual(self.input_method.state(), "2", "the input method was switched off by the list\n"
                         + self.situation())
        self.desktop.type_text("go")
        self.desktop.key("Return")  # commits ご: にほんご completes to にほんごのほん
        time.sleep(0.3)
        self.desktop.key("Return")  # nothing is composed: the launcher starts the entry
        record = self.wait_record()
        self.assertEqual(record["arg"], [str(rec), "/srv/nihongo"], self.situation())
        self.assert_exits(launcher)


class KeyboardLayoutTest(DesktopTestCase):
    """A Russian layout as the only layout: Ctrl+D and Ctrl+I are the keys a
    Latin layout reads as D and I."""

    def setUp(self):
        super().setUp()
        self.desktop.tool(["setxkbmap", "-layout", "ru"])
        self.addCleanup(lambda: self.desktop.tool(["setxkbmap", "-layout", "us"]))

    def test_ctrl_d_and_ctrl_i_work_on_the_keys_of_d_and_i(self):
        rec = self.recorder_exe
        # keysym of the D or I key in the Russian layout -> the file opened
        for keysym, path in (("Cyrillic_ve", self.dat_path), ("Cyrillic_sha", self.ini_path)):
            with self.subTest(keysym=keysym):
                self.next_case()
                self.write_ini(settings_text(rec))
                self.write_dat(["mail=/var/mail"])
                launcher = self.start_launcher()
                self.launcher_window(launcher)
                self.desktop.key(f"ctrl+{keysym}")
                record = self.wait_record()
                self.assertEqual(record["arg"], [str(rec), "edit", str(path)], self.situation())
                self.assert_exits(launcher)


class SessionBusTest(DesktopTestCase):
    """No session bus running: start-up does not try to start one through the
    X server, and the started program gets the environment the launcher had."""

    def test_no_bus_is_started_and_the_started_program_gets_the_original_environment(self):
        bin_dir = self.root / "bin"
        bin_dir.mkdir()
        calls = self.root / "dbus-launch.calls"
        fake = bin_dir / "dbus-launch"
        fake.write_text(f'#!/bin/sh\necho "$@" >> {calls}\nexit 1\n')
        fake.chmod(0o755)
        rec = self.recorder_exe
        self.write_ini(settings_text(rec))
        self.write_dat(["mail=/var/mail"])
        # The desktop's environment has no DBUS_SESSION_BUS_ADDRESS and no bus
        # in its runtime directory.
        launcher = self.start("dartlaunch-nobus", [self.launcher_path],
                              PATH=f"{bin_dir}:{os.environ.get('PATH', '/usr/bin:/bin')}")
        self.launcher_window(launcher)
        self.desktop.type_text("ma")
        self.desktop.key("Return")
        record = self.wait_record()
        self.assertEqual(record["arg"], [str(rec), "/var/mail"], self.situation())
        self.assertFalse(any(e.startswith("DBUS_SESSION_BUS_ADDRESS=") for e in record["env"]), record["env"])
        self.assert_exits(launcher)
        self.assertFalse(calls.exists(), "dbus-launch was run: " + (calls.read_text() if calls.exists() else ""))


class Weston:
    """weston with its headless back-end in a runtime directory of its own;
    with `xwayland`, its X server too (on the first free display number)."""

    def __init__(self, xwayland):
        if shutil.which("weston") is None:
            raise AssertionError("weston is not installed (scripts/dev.sh installs it)")
        self.runtime = Path(tempfile.mkdtemp(prefix="dartlaunch-e2e-weston-"))
        temporary_dirs.add(self.runtime)
        self.runtime.chmod(0o700)
        self.socket = "wayland-e2e"
        argv = ["weston", "--backend=headless-backend.so", f"--socket={self.socket}", "--idle-time=0"]
        if xwayland:
            argv.append("--xwayland")
        self.log = self.runtime / "weston.log"
        with open(self.log, "wb") as log:
            self.proc = subprocess.Popen(argv, env={**os.environ, "XDG_RUNTIME_DIR": str(self.runtime)},
                                         stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                         preexec_fn=_end_with_parent)
        wait_until(lambda: (self.runtime / self.socket).exists(), START_TIMEOUT, "weston's socket", self.output)
        self.display = None
        if xwayland:
            self.display = wait_until(self._xwayland_display, START_TIMEOUT, "weston's X server", self.output)

    def _xwayland_display(self):
        for line in self.log.read_text(errors="replace").splitlines():
            if "xserver listening on display" in line:
                return line.rsplit(" ", 1)[1]
        return None

    def output(self):
        return "--- weston.log ---\n" + self.log.read_text(errors="replace")

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_IM_MODULE",
                            "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY")}
        # A Wayland session as desktops start one: Qt would pick its Wayland
        # platform by itself.
        env.update(XDG_RUNTIME_DIR=str(self.runtime), WAYLAND_DISPLAY=self.socket, XDG_SESSION_TYPE="wayland",
                   LANG="C.UTF-8", LC_ALL="C.UTF-8")
        if self.display:
            env["DISPLAY"] = self.display
        env.update({k: str(v) for k, v in extra.items()})
        return env

    def stop(self):
        if self.proc.poll() is None:
            end_pid(self.proc.pid)
        self.proc.wait(5)
        shutil.rmtree(self.runtime, ignore_errors=True)
        temporary_dirs.discard(self.runtime)


class WaylandTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.launcher_exe = required_path("DARTLAUNCH_EXE")
        cls.recorder_exe = required_path("ARGV_RECORDER")
        become_subreaper()
        end_cleanly_on_sigterm()

    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="dartlaunch-e2e-wayland-"))
        temporary_dirs.add(self.root)
        self.addCleanup(shutil.rmtree, self.root, True)
        self.launcher = self.root / "dartlaunch"
        shutil.copy2(self.launcher_exe, self.launcher)
        self.ini = self.root / "dartlaunch.ini"
        self.ini.write_text(settings_text(self.recorder_exe))
        (self.root / "dartlaunch.dat").write_bytes(b"mail=/var/mail\n")

    def x_windows_named(self, weston, name, pid):
        env = weston.env()
        done = subprocess.run(["xdotool", "search", "--name", f"^{name}$"], env=env, capture_output=True,
                              timeout=10)
        found = []
        for wid in done.stdout.decode().split():
            props = subprocess.run(["xprop", "-id", wid, "_NET_WM_PID"], env=env, capture_output=True,
                                   timeout=10).stdout.decode()
            info = subprocess.run(["xwininfo", "-id", wid], env=env, capture_output=True,
                                  timeout=10).stdout.decode()
            if props.strip().endswith(f"= {pid}") and "Map State: IsViewable" in info:
                found.append(wid)
        return found

    def test_with_xwayland_the_launcher_is_an_x_client_and_stores_its_place(self):
        weston = Weston(xwayland=True)
        self.addCleanup(weston.stop)
        program = Program("dartlaunch", [self.launcher], self.root, weston.env(), self.root)
        self.addCleanup(program.end)
        def escape_sent():
            # weston takes no input from XTEST: the key goes to the window
            # directly, once it is mapped for good. (xdotool may report an
            # error about another of the program's windows after the key went
            # out and the launcher ended.)
            if not program.running():
                return True
            for wid in self.x_windows_named(weston, "DartLaunch", program.pid):
                done = subprocess.run(["xdotool", "key", "--window", wid, "Escape"], env=weston.env(),
                                      capture_output=True, timeout=10)
                if done.returncode == 0:
                    return True
            return False
        wait_until(escape_sent, START_TIMEOUT, "the launcher's window on weston's X server to take Escape",
                   lambda: program.output() + "\n" + weston.output())
        self.assertEqual(program.wait_exit(EXIT_TIMEOUT, program.output), 0)
        pos = parse_ini(self.ini.read_bytes())["pos"]
        self.assertEqual(pos["width"], "320")
        self.assertGreaterEqual(int(pos["top"]), 0, pos)
        self.assertGreaterEqual(int(pos["left"]), 0, pos)

    def x_geometry(self, weston, wid):
        """(x, y, width, height) of X window `wid` on weston's X server, or None."""
        info = subprocess.run(["xwininfo", "-id", str(wid)], env=weston.env(), capture_output=True,
                              timeout=10).stdout.decode()
        if "IsViewable" not in info:
            return None
        field = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        return tuple(int(field[k].strip()) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                                        "Width", "Height"))

    def test_with_xwayland_the_dropped_down_list_is_clear_of_the_field(self):
        weston = Weston(xwayland=True)
        self.addCleanup(weston.stop)
        env = weston.env()
        root_info = subprocess.run(["xwininfo", "-root"], env=env, capture_output=True, timeout=10).stdout.decode()
        screen_height = int(root_info.split("Height:")[1].split()[0])
        (self.root / "dartlaunch.dat").write_bytes(b"mail=/var/mail\nmemo=/srv/memo\nmore=/srv/more\n")
        # stored Top -> where the list goes: below the field, or above it
        # where the screen ends below the field.
        for top, below in ((100, True), (screen_height - 80, False)):
            with self.subTest(top=top):
                self.ini.write_text(settings_text(self.recorder_exe, pos=f"Width=320\nTop={top}\nLeft=150\n"))
                program = Program(f"dartlaunch-{top}", [self.launcher], self.root, env, self.root)
                self.addCleanup(program.end)
                window = wait_until(lambda: self.x_windows_named(weston, "DartLaunch", program.pid), START_TIMEOUT,
                                    "the launcher's window on weston's X server",
                                    lambda: program.output() + "\n" + weston.output())[0]
                # weston maps the window in a frame at the screen's corner
                # first and places the frame a while later, without telling
                # the program (whose list would not follow): the window is to
                # keep its place for a second first.
                seen = []

                def placed():
                    seen.append((time.monotonic(), self.x_geometry(weston, window)))
                    since = [g for t, g in seen if t >= seen[-1][0] - 1.0]
                    return seen[-1][0] - seen[0][0] >= 1.0 and seen[-1][1] is not None and len(set(since)) == 1
                wait_until(placed, START_TIMEOUT, "the window to stay in one place", lambda: str(seen[-5:]))

                def dropped_down():
                    # Sent to the window directly (weston takes no XTEST input).
                    subprocess.run(["xdotool", "key", "--window", window, "m"], env=env, capture_output=True,
                                   timeout=10)
                    return self.x_popups_of(weston, program.pid)
                popup = wait_until(dropped_down, START_TIMEOUT, "the list to drop down", program.output)[0]
                field = self.x_geometry(weston, window)
                x, y, width, height = self.x_geometry(weston, popup)
                where = f"field {field}, list {(x, y, width, height)}\n" + program.output()
                self.assertEqual(x, field[0], where)
                if below:
                    self.assertEqual(y, field[1] + field[3], where)
                else:
                    self.assertEqual(y + height, field[1], where)
                program.end()

    def x_popups_of(self, weston, pid):
        """Viewable override-redirect windows of process `pid` on weston's X server."""
        env = weston.env()
        tree = subprocess.run(["xwininfo", "-root", "-children"], env=env, capture_output=True,
                              timeout=10).stdout.decode()
        found = []
        for line in tree.splitlines():
            wid = line.strip().split(" ", 1)[0]
            if not wid.startswith("0x"):
                continue
            info = subprocess.run(["xwininfo", "-id", wid], env=env, capture_output=True, timeout=10).stdout.decode()
            props = subprocess.run(["xprop", "-id", wid, "_NET_WM_PID"], env=env, capture_output=True,
                                   timeout=10).stdout.decode()
            if ("IsViewable" in info and "Override Redirect State: yes" in info
                    and props.strip().endswith(f"= {pid}")):
                found.append(wid)
        return found

    def test_native_wayland_windows_fit_their_fields_and_are_never_maximized(self):
        # The windows' Qt tests, whose Wayland cases run only on Wayland:
        # program -> its cases.
        cases = [("QT_LAUNCHER_WINDOW_QTEST", "LauncherWindowTest",
                  ["nativeWaylandStoresTheWidthAndKeepsThePosition", "nativeWaylandWindowIsNeverMaximized"]),
                 ("QT_SETTINGS_DIALOG_QTEST", "QtSettingsDialogTest", ["nativeWaylandDialogIsNeverMaximized"])]
        for variable, test_class, slots in cases:
            qtest = Path(os.environ.get(variable, ""))
            if not qtest.is_file():
                raise AssertionError(f"{variable}={qtest}: no such program")
            for slot in slots:
                with self.subTest(slot=slot):
                    weston = Weston(xwayland=False)
                    self.addCleanup(weston.stop)
                    env = weston.env(QT_QPA_PLATFORM="wayland")
                    if env.get("ASAN_OPTIONS"):
                        # Mesa's EGL driver, unloaded before the leak check,
                        # keeps an allocation for the process's end; only a
                        # full unwind reaches libEGL_mesa, which lsan.supp names.
                        env["ASAN_OPTIONS"] += ":fast_unwind_on_malloc=0"
                    done = subprocess.run([qtest, slot], cwd=self.root, env=env,
                                          capture_output=True, stdin=subprocess.DEVNULL, timeout=60)
                    out = done.stdout.decode(errors="replace") + done.stderr.decode(errors="replace")
                    self.assertEqual(done.returncode, 0, out + "\n" + weston.output())
                    self.assertIn(f"PASS   : dartlaunch::{test_class}::{slot}()", out)
                    weston.stop()

if __name__ == "__main__":
    unittest.main(verbosity=2)
