"""The base of every end-to-end test case: one X desktop per test class, and for
each test a fresh directory holding copies of the two programs with their
settings file and entry list, as a user installs them.

The programs under test come from the environment (set by CTest):
  DARTLAUNCH_EXE      the launcher
  DARTLAUNCHOPT_EXE   the settings editor
  ARGV_RECORDER       a program that records its argv, working directory and
                      open descriptors into the file named by DARTLAUNCH_RECORD
  E2E_ARTIFACTS_DIR   where screenshots are kept for a person to look at
"""

import os
import shutil
import sys
import tempfile
import time
import unittest
from pathlib import Path

import glyphs
from desktop import (EXIT_TIMEOUT, START_TIMEOUT, Desktop, Program, Rect, WaitTimeout, become_subreaper,
                     descendants, end_cleanly_on_sigterm, end_pid, process_alive, process_exe, temporary_dirs,
                     wait_until)

LAUNCHER_CAPTION = "DartLaunch"
EDITOR_CAPTION = "DartLaunchOpt"
RECORD_VARIABLE = "DARTLAUNCH_RECORD"
# Window manager actions that a window of fixed size does not offer.
FIXED_SIZE_FORBIDS = {"RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"}


def required_path(variable):
    value = os.environ.get(variable)
    if not value:
        raise unittest.SkipTest(f"{variable} is not set")
    if not Path(value).is_file():
        raise AssertionError(f"{variable}={value}: no such program (is it built?)")
    return Path(value)


def artifacts_dir():
    path = Path(os.environ.get("E2E_ARTIFACTS_DIR") or Path(tempfile.gettempdir()) / "dartlaunch-e2e-artifacts")
    path.mkdir(parents=True, exist_ok=True)
    return path


def unescape(text):
    """Undoes the recorder's %XX escaping."""
    out, i = bytearray(), 0
    raw = text.encode()
    while i < len(raw):
        if raw[i:i + 1] == b"%":
            out.append(int(raw[i + 1:i + 3], 16))
            i += 3
        else:
            out.append(raw[i])
            i += 1
    return out.decode(errors="surrogateescape")


def parse_record(text):
    """The recorder's file as a dict of lists (key -> values in order), or None
    while it is incomplete."""
    lines = text.split("\n")
    if "end" not in lines:
        return None
    record = {}
    for line in lines:
        if line and line != "end":
            key, _, value = line.partition(" ")
            record.setdefault(key, []).append(unescape(value) if key in ("arg", "cwd", "env", "cmdline", "exe") else value)
    return record


def parse_ini(data):
    """Sections and keys of a settings file, names folded to lower case, as the
    programs match them: {section: {key: value}}; the first of repeated keys wins."""
    sections, current = {}, None
    for line in data.decode(errors="replace").splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            current = sections.setdefault(line[1:-1].lower(), {})
        elif current is not None and "=" in line:
            key, _, value = line.partition("=")
            current.setdefault(key.strip().lower(), value.strip())
    return sections


class DesktopTestCase(unittest.TestCase):
    desktop = None
    window_manager = "openbox"
    file_encoding = "utf-8"  # of the settings file and entry list, for failure reports

    @classmethod
    def setUpClass(cls):
        cls.launcher_exe = required_path("DARTLAUNCH_EXE")
        cls.editor_exe = required_path("DARTLAUNCHOPT_EXE")
        cls.recorder_exe = required_path("ARGV_RECORDER")
        cls.start_desktop()

    @classmethod
    def start_desktop(cls):
        become_subreaper()
        end_cleanly_on_sigterm()
        cls.desktop = Desktop(window_manager=cls.window_manager)
        cls.addClassCleanup(cls.desktop.stop)
        cls.desktop.start()

    def setUp(self):
        self.make_folders()
        self.launcher_path = self.app_dir / "dartlaunch"
        self.editor_path = self.app_dir / "dartlaunchopt"
        shutil.copy2(self.launcher_exe, self.launcher_path)
        shutil.copy2(self.editor_exe, self.editor_path)

    def make_folders(self):
        """The test's own folders and the names of its files; what the test
        started is ended, and the folders removed, when it ends."""
        self.root = Path(tempfile.mkdtemp(prefix="dartlaunch-e2e-"))
        temporary_dirs.add(self.root)
        self.app_dir = self.root / "app"          # the programs and their files
        self.work_dir = self.root / "work"        # the launcher's current directory
        self.log_dir = self.root / "logs"
        for d in (self.app_dir, self.work_dir, self.log_dir):
            d.mkdir()
        self.ini_path = self.app_dir / "dartlaunch.ini"
        self.dat_path = self.app_dir / "dartlaunch.dat"
        self.record_path = self.root / "record.txt"
        # The programs' XDG_CONFIG_HOME, per test: copied programs keep their
        # files beside themselves and must never make anything here.
        self.config_home = self.root / "config"
        self.user_dir = self.config_home / "dartlaunch"
        self.programs = []
        self.addCleanup(self._end_everything)
        self.addCleanup(self._report_failure)  # cleanups run last first: this one before the above

    def _failed(self):
        result = getattr(getattr(self, "_outcome", None), "result", None)
        for test, _ in getattr(result, "failures", []) + getattr(result, "errors", []):
            if test is self or getattr(test, "test_case", None) is self:  # the test or one of its cases
                return True
        return False

    def _report_failure(self):
        if self._failed():
            print(f"\n===== what {self.id()} saw =====\n{self.situation()}", file=sys.stderr)
            try:
                width, height = self.desktop.size
                picture = glyphs.Picture(*self.desktop.capture(Rect(0, 0, width, height)))
                path = artifacts_dir() / f"failed-{self.id().split('.', 1)[-1]}.png"
                picture.save_png(path)
                print(f"screen at the failure: {path}", file=sys.stderr)
            except Exception as error:  # the X server itself may be what failed
                print(f"(no picture of the screen: {error})", file=sys.stderr)

    def next_case(self):
        """Ends what the previous case of a table started and forgets its
        record, so that each case starts from a clean desktop."""
        self._end_programs()
        self.record_path.unlink(missing_ok=True)

    def _end_programs(self):
        for program in self.programs:
            program.end()
        # Whatever the programs started in sessions of their own (the
        # recorder, the settings editor) was handed to this process when its
        # parent ended: end each by its PID.
        keep = {self.desktop.xvfb.pid, self.desktop.wm.pid}
        for pid in descendants(os.getpid()):
            if pid not in keep:
                end_pid(pid)

    def _end_everything(self):
        self._end_programs()
        shutil.rmtree(self.root, ignore_errors=True)
        temporary_dirs.discard(self.root)

    # --- files ----------------------------------------------------------

    def write_ini(self, text, path=None):
        data = text.encode() if isinstance(text, str) else text
        (path or self.ini_path).write_bytes(data)
        return data

    def write_dat(self, lines, path=None):
        (path or self.dat_path).write_bytes("".join(line + "\n" for line in lines).encode())

    def ini_bytes(self):
        try:
            return self.ini_path.read_bytes()
        except FileNotFoundError:
            return None

    def ini(self):
        return parse_ini(self.ini_bytes() or b"")

    def written_geometry(self):
        pos = self.ini().get("pos", {})
        return tuple(pos.get(k) for k in ("width", "top", "left"))

    def record(self):
        try:
            return parse_record(self.record_path.read_text(errors="replace"))
        except FileNotFoundError:
            return None

    def wait_record(self, timeout=START_TIMEOUT):
        return wait_until(self.record, timeout, f"the recorder to write {self.record_path}", self.situation)

    def click_control(self, window, control):
        """Clicks the middle of `control` (left, top, width, height in the
        client area of X window `window`)."""
        left, top, width, height = control
        client = self.desktop.geometry(window)
        self.desktop.click(client.x + left + width // 2, client.y + top + height // 2)

    # --- programs -------------------------------------------------------

    def start(self, name, argv, **env):
        """Starts a program in the desktop session; `env` adds variables, and
        removes those given as None."""
        variables = {RECORD_VARIABLE: self.record_path, "XDG_CONFIG_HOME": self.config_home}
        variables.update(env)
        environment = self.desktop.env(**{k: v for k, v in variables.items() if v is not None})
        for k, v in variables.items():
            if v is None:
                environment.pop(k, None)
        program = Program(name, argv, self.work_dir, environment, self.log_dir)
        self.programs.append(program)
        return program

    def start_launcher(self, *args):
        return self.start(f"dartlaunch-{len(self.programs)}", [self.launcher_path, *args])

    def start_editor(self, *args):
        return self.start(f"dartlaunchopt-{len(self.programs)}", [self.editor_path, *args])

    def launcher_window(self, program, caption=LAUNCHER_CAPTION):
        """Waits for the launcher's window to be on screen and to have the focus."""
        window = self.desktop.wait_window(caption, program.pid)
        self.desktop.wait_active(window)
        return window

    def started_editors(self):
        """PIDs of settings editors started from the test's program directory."""
        return [pid for pid in descendants(os.getpid())
                if process_exe(pid) == str(self.editor_path) and process_alive(pid)]

    def assert_exits(self, program, timeout=EXIT_TIMEOUT):
        status = program.wait_exit(timeout, self.situation)
        self.assertEqual(status, 0, f"{program.name} ended with status {status}\n{self.situation()}")

    def assert_nothing_started(self, settle=0.3):
        # A start happens before the launcher ends; give its child a moment to
        # write before concluding that none was started.
        time.sleep(settle)
        record = self.record()
        if record is not None:
            self.fail(f"the recorder was started with {record['arg']}\n{self.situation()}")

    # --- failure reports --------------------------------------------------

    def situation(self):
        parts = []
        try:
            parts.append(self.desktop.describe())
        except Exception as error:  # the X server itself may be what failed
            parts.append(f"(window list unavailable: {error})")
        data = self.ini_bytes()
        parts.append(f"--- {self.ini_path} ---\n" + (data.decode(self.file_encoding, errors="replace") if data is not None
                                                      else "(missing)"))
        try:
            parts.append(f"--- {self.record_path} ---\n" + self.record_path.read_text(errors="replace"))
        except FileNotFoundError:
            parts.append(f"--- {self.record_path}: not written ---")
        parts.extend(p.output() for p in self.programs)
        return "\n".join(parts)


__all__ = ["DesktopTestCase", "WaitTimeout", "wait_until", "parse_ini", "parse_record", "artifacts_dir",
           "LAUNCHER_CAPTION", "EDITOR_CAPTION", "FIXED_SIZE_FORBIDS"]
