"""The base of the end-to-end tests of the Windows programs: one X desktop and
one Wine prefix per test class (wine.py), and for each test a fresh folder
holding copies of the .exe files with their settings file and entry list
beside them, as a user unpacks them.

The programs come from the environment (set by CTest for the Windows build);
a test class lists the ones it needs in `exe_variables` (attribute ->
variable):
  DARTLAUNCH_EXE      dartlaunch.exe, the launcher
  DARTLAUNCHOPT_EXE   dartlaunchopt.exe, the settings editor
  ARGV_RECORDER       argv_recorder.exe: records its command line, working
                      directory and environment into the file named by
                      DARTLAUNCH_RECORD, which every program started here
                      inherits (the test's record_path as a Windows path)
  WINDOW_PROBE        window_probe.exe: lists Wine's windows (always needed)
  E2E_ARTIFACTS_DIR   where screenshots are kept for a person to look at

The settings file is dartlaunch.ini beside the programs, in the ANSI code
page of the prefix (932): ini_text() encodes text that way. A command
template that starts the recorder names it by its Windows path, e.g.
f'app_path={windows_path(self.recorder_path)} "%P"'; wait_record() then
returns its record (parse_record: "cmdline" is the command line as
CreateProcessW got it, "arg" each argument, "cwd" the working directory).
"""

import shutil
import sys

from desktop import end_pid, process_argv, reap_ended_children, wait_until
from e2e_case import DesktopTestCase, required_path
from wine import WinePrefix, windows_path

CODE_PAGE = "cp932"  # the ANSI code page that ja_JP.UTF-8 gives Wine
LAUNCHER_CLASS = "DartLaunchWindow"
EDITOR_CLASS = "DartLaunchOptSettingsDialog"
MESSAGE_BOX_CLASS = "#32770"  # the system's dialog class, which message boxes have


def ini_text(text):
    """`text` as a settings file's bytes: CP932 with CR LF line ends."""
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode(CODE_PAGE)


class WineTestCase(DesktopTestCase):
    # attribute -> environment variable naming the program; each is copied
    # beside the others for every test (self.<attribute minus _exe>_path).
    exe_variables = {}
    file_encoding = CODE_PAGE

    @classmethod
    def setUpClass(cls):
        for attribute, variable in {**cls.exe_variables, "probe_exe": "WINDOW_PROBE"}.items():
            setattr(cls, attribute, required_path(variable))
        cls.start_desktop()
        cls.wine = WinePrefix(cls.desktop, cls.probe_exe)
        cls.addClassCleanup(cls.wine.stop)
        cls.wine.create()
        print(f"\nWine prefix made in {cls.wine.creation_seconds:.1f} s: {cls.wine.path}", file=sys.stderr)

    def setUp(self):
        self.make_folders()
        for attribute in self.exe_variables:
            source = getattr(self, attribute)
            path = self.app_dir / source.name
            shutil.copy2(source, path)
            setattr(self, attribute.removesuffix("_exe") + "_path", path)

    # --- programs -------------------------------------------------------

    def start_exe(self, exe, *args, cwd=None, **env):
        """Starts Windows program `exe` under Wine with `args`, in folder `cwd`
        (default: the test's work folder); `env` adds variables (None removes
        one). DARTLAUNCH_RECORD names the test's record file."""
        variables = {"DARTLAUNCH_RECORD": windows_path(self.record_path), **env}
        program = self.wine.start(f"{exe.stem}-{len(self.programs)}", exe, args, cwd=cwd or self.work_dir,
                                  log_dir=self.log_dir, **variables)
        self.programs.append(program)
        return program

    def running_copies(self, exe):
        """Unix PIDs of the Wine processes running Windows program `exe` (a
        Unix path), however they were started: by the test or by another
        program (the launcher's F12). Their windows carry these PIDs."""
        # A program started from Linux shows the Unix path it was started
        # with; one started by a Windows program, its Windows path.
        names = {str(exe).lower(), windows_path(exe).lower()}
        return [pid for pid in self.wine.program_processes()
                if (process_argv(pid) or [""])[0].lower() in names]

    def window_of(self, program, title=None, window_class=None):
        """Waits for a top-level window of `program` with the given caption
        and/or Win32 class to be on screen, and returns its X window."""
        if window_class is None:
            return self.desktop.wait_window(title, program.pid)
        found = self.wine.wait_window(title=title, window_class=window_class)
        pid = self.desktop.pid_of(found.x11)
        self.assertEqual(pid, program.pid, f"the {window_class} window 0x{found.x11:x} belongs to pid {pid}, "
                                           f"not to {program.name}\n{self.situation()}")
        self.desktop.wait_window(pid=program.pid, what=f"window 0x{found.x11:x} to be viewable")
        return found.x11

    def wine_window(self, wid):
        """What window_probe tells about X window `wid` (a WineWindow)."""
        listed = [w for w in self.wine.list_windows() if w.x11 == wid]
        self.assertTrue(listed, f"window_probe does not list X window 0x{wid:x}\n{self.situation()}")
        return listed[0]

    def wait_control_text(self, wid, place, text, timeout=5.0):
        """Waits for the control at `place` (left, top, width, height) in
        window `wid` to hold `text`: typed keys have reached the program (a
        key outside the keyboard map makes Wine re-read the map, and input
        sent meanwhile can be lost)."""
        seen = []

        def probe():
            control = self.wine_window(wid).control_at(place)
            seen.append(control)
            return control is not None and control.text == text

        wait_until(probe, timeout, f"the control at {place} to hold {text!r}",
                   lambda: f"it holds {seen[-1]!r}" if seen else "")

    def message_box_of(self, program, owner):
        """Waits for a window of `program` other than `owner` (its message
        box) and returns its X window and its WineWindow (class, caption and
        the texts of its controls: texts("Static") holds the message)."""
        boxes = wait_until(lambda: [w for w in self.desktop.windows_of(program.pid) if w != owner], 10,
                           f"a message box of {program.name}", self.situation)
        return boxes[0], self.wine_window(boxes[0])

    def close(self, wid):
        """The close box: WM_CLOSE for the program (wine.WinePrefix.close)."""
        self.wine.close(wid)

    def _end_programs(self):
        for program in self.programs:
            program.end()
        # What the programs started under Wine (the recorder, the settings
        # editor) runs on in the prefix: end each by its PID. The prefix's
        # own services (in C:\windows) and its wine server stay for the next test.
        for pid in self.wine.program_processes():
            end_pid(pid)
        reap_ended_children()

    def situation(self):
        parts = [super().situation()]
        try:
            parts.append("Wine's windows:\n" + "\n".join(f"  {w}" for w in self.wine.list_windows()))
        except Exception as error:  # the wine server itself may be what failed
            parts.append(f"(Wine's windows unavailable: {error})")
        return "\n".join(parts)


__all__ = ["WineTestCase", "ini_text", "windows_path", "CODE_PAGE", "LAUNCHER_CLASS", "EDITOR_CLASS",
           "MESSAGE_BOX_CLASS"]
