"""Windows programs under Wine on the tests' X desktop.

A WinePrefix is a fresh Wine prefix for one test suite, made in a temporary
folder (making one takes 10-20 s, so a suite makes one and its tests share
it). Its programs draw through Wine's X11 driver on the desktop's Xvfb, so
their windows are X windows that openbox manages: they are found, typed into
and pictured with the tools of desktop.py. The prefix runs with the ANSI code
page that the Unix locale gives Wine (ja_JP.UTF-8: 932), without Wine's own
diagnostics, without .NET or the HTML engine, and with Japanese text drawn in
Noto Sans CJK JP (see FONT_SUBSTITUTES). Its wine server stays up until
stop(), which ends it with every Wine process of the prefix.

What X cannot tell about a window (its Win32 class, the texts of its
controls) comes from window_probe.exe, run in the same prefix (list_windows).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field, replace
from pathlib import Path, PureWindowsPath

from desktop import (EXIT_TIMEOUT, START_TIMEOUT, Program, WaitTimeout, _end_with_parent, end_pid,
                     process_alive, process_argv, reap_ended_children, temporary_dirs, wait_until)
from e2e_case import unescape

# The 64-bit loader directly: the same whether or not 32-bit Wine is installed.
WINE = "/usr/lib/wine/wine64" if os.access("/usr/lib/wine/wine64", os.X_OK) else "wine"
WINESERVER = "/usr/lib/wine/wineserver" if os.access("/usr/lib/wine/wineserver", os.X_OK) else "wineserver"

# Making a prefix (wineboot) and a program's start in a ready prefix.
PREFIX_TIMEOUT = 90.0
PROBE_TIMEOUT = 20.0
# Runs of window_probe.exe before a silent failure counts (list_windows).
PROBE_ATTEMPTS = 3

# What a Wine program says when it found the prefix's note of its wine
# server's folder empty or unreadable (and removed it): run it again.
TEMPORARY_DIRECTORY_ERROR = "fixed a temporary directory error, please try running the same command again"

# The faces that Windows programs ask for when they draw dialog and message
# texts (the system's message font, the dialog font aliases, the Japanese UI
# faces), all mapped to a font that has the Japanese characters. Without
# this, Wine draws Japanese in a face without them, as boxes.
JAPANESE_FACE = "Noto Sans CJK JP"
FONT_SUBSTITUTES = ["MS Shell Dlg", "MS Shell Dlg 2", "Tahoma", "MS UI Gothic", "Segoe UI", "MS Gothic",
                    "MS PGothic", "Meiryo", "Meiryo UI", "Yu Gothic UI", "System"]


def windows_path(path):
    """The name under which Wine's programs see the Unix file `path` (drive Z:
    is the Unix root)."""
    return str(PureWindowsPath("Z:\\", *Path(path).resolve().parts[1:]))


class WineCommandFailed(AssertionError):
    """A Wine command ended with a status other than 0."""

    def __init__(self, message, status, output):
        super().__init__(message)
        self.status = status
        self.output = output


@dataclass(frozen=True)
class WineControl:
    """A child window: its class, its place in the client area of its
    top-level window (left, top, width, height in pixels) and its text."""
    window_class: str
    place: tuple
    text: str
    accessible_role: int = -1   # what MSAA tells a screen reader: ROLE_SYSTEM_* (-1: none)
    accessible_name: str = ""


@dataclass
class WineWindow:
    """A visible top-level window as window_probe.exe saw it."""
    handle: int
    x11: int            # the X window showing it (0: none)
    pid: int            # the Windows process id of its owner
    window_class: str = ""
    title: str = ""
    rect: tuple = ()    # its outer rectangle as Windows keeps it: left, top, width, height
    children: list = field(default_factory=list)  # WineControl of each child window
    # The window with the keyboard focus in its thread, as a WineControl,
    # when it is this window or one of its children; else None.
    focus: WineControl = None
    accessible_role: int = -1  # what MSAA tells a screen reader about its client area
    accessible_name: str = ""

    def texts(self, window_class=None):
        """The texts of its child windows (those of `window_class` only, if given)."""
        return [c.text for c in self.children
                if window_class is None or c.window_class.lower() == window_class.lower()]

    def control_at(self, place):
        """The child window under the middle of `place` (left, top, width,
        height in the client area), where a click there lands; or None."""
        x, y = place[0] + place[2] // 2, place[1] + place[3] // 2
        found = [c for c in self.children
                 if c.place[0] <= x < c.place[0] + c.place[2] and c.place[1] <= y < c.place[1] + c.place[3]]
        return found[0] if found else None


def parse_probe(text):
    """window_probe.exe's output as a list of WineWindow; None when it is cut short."""
    lines = text.splitlines()
    if "end" not in lines:
        return None
    windows = []
    for line in lines[:lines.index("end")]:
        key, _, value = line.partition(" ")
        if key == "window":
            windows.append(WineWindow(handle=int(value), x11=0, pid=0))
        elif key in ("x11", "pid"):
            setattr(windows[-1], key, int(value))
        elif key == "class":
            windows[-1].window_class = unescape(value)
        elif key == "title":
            windows[-1].title = unescape(value)
        elif key == "rect":
            windows[-1].rect = tuple(int(n) for n in value.split())
        elif key == "accessible":
            role, _, name = value.partition(" ")
            told = {"accessible_role": int(role), "accessible_name": unescape(name)}
            if windows[-1].children:
                windows[-1].children[-1] = replace(windows[-1].children[-1], **told)
            else:
                windows[-1].accessible_role, windows[-1].accessible_name = told.values()
        elif key in ("child", "focus"):
            cls, left, top, width, height, child_text = (value.split(" ", 5) + [""])[:6]
            control = WineControl(unescape(cls), (int(left), int(top), int(width), int(height)), unescape(child_text))
            if key == "child":
                windows[-1].children.append(control)
            else:
                windows[-1].focus = control
    return windows


class WinePrefix:
    """A Wine prefix for the programs of one test suite on `desktop`."""

    def __init__(self, desktop, probe_exe=None, locale="ja_JP.UTF-8"):
        self.desktop = desktop
        self.probe_exe = Path(probe_exe) if probe_exe else None
        self.locale = locale
        self.root = Path(tempfile.mkdtemp(prefix="dartlaunch-e2e-wine-"))
        temporary_dirs.add(self.root)
        self.path = self.root / "prefix"
        self.server = None
        # Every folder the prefix's wine servers kept their socket in, for
        # stop() to remove.
        self.server_folders = set()
        self.creation_seconds = None

    def env(self, **extra):
        """The environment of a Wine program on the desktop; `extra` adds
        variables (None removes one)."""
        env = self.desktop.env()
        env.update(WINEPREFIX=str(self.path), WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
                   LANG=self.locale, LC_ALL=self.locale)
        if WINE != "wine":
            env["WINELOADER"] = WINE
        for key, value in extra.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = str(value)
        return env

    def _run(self, argv, what, timeout=PREFIX_TIMEOUT):
        """Runs a Wine command to its end and returns its standard output.
        Output goes through a file: the Wine services that a command may start
        inherit its descriptors and outlive it, so a pipe would never close."""
        with tempfile.TemporaryFile(dir=self.root) as out:
            done = subprocess.run(argv, env=self.env(), stdin=subprocess.DEVNULL, stdout=out,
                                  stderr=subprocess.STDOUT, timeout=timeout)
            out.seek(0)
            text = out.read()
        if done.returncode != 0:
            raise WineCommandFailed(f"{what}: {' '.join(map(str, argv))} failed ({done.returncode}):\n"
                                    f"{text.decode(errors='replace')}", done.returncode, text)
        return text

    def create(self):
        """Makes the prefix and starts its wine server; returns self."""
        started = time.monotonic()
        self.path.mkdir(exist_ok=True)
        # A folder of a wine server named after this prefix's device and
        # inode can only be left from a removed prefix that had them before:
        # a program would find that server's socket there.
        for folder in self._server_folders():
            shutil.rmtree(folder, ignore_errors=True)
        for attempt in (1, 2):
            self._start_server()
            try:
                self._run([WINE, "wineboot", "--init"], "making the Wine prefix")
                break
            except AssertionError as error:
                # Debian's Wine names the server's folder in the prefix's file
                # "wineserver"; a program that finds that file empty (another
                # one is writing it) removes it, ends with this message and
                # asks for the command again. The server started for the
                # prefix may have lost its folder that way: start afresh.
                if attempt == 2 or TEMPORARY_DIRECTORY_ERROR not in str(error):
                    raise
                print(f"\nWine asked for a second try; starting the prefix's wine server again:\n{error}",
                      file=sys.stderr)
                self._end_server()
        registry = self.root / "e2e.reg"
        lines = ["Windows Registry Editor Version 5.00", "",
                 # Wine's X11 driver (the unit tests' prefix uses the null driver).
                 r"[HKEY_CURRENT_USER\Software\Wine\Drivers]", '"Graphics"="x11"', "",
                 r"[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]"]
        lines += [f'"{face}"="{JAPANESE_FACE}"' for face in FONT_SUBSTITUTES]
        registry.write_text("\r\n".join(lines) + "\r\n", encoding="utf-16")
        self._run([WINE, "reg", "import", windows_path(registry)], "setting the prefix's registry")
        self.creation_seconds = time.monotonic() - started
        return self

    def _start_server(self):
        """Starts a wine server that stays while the suite starts and ends
        programs, so that each start finds it ready, and waits for its socket:
        a program started before the server has written down its folder's
        name could read that name half written. A server that ends at once
        (it found the name half written and removed it) is started again."""
        for attempt in (1, 2):
            self.server = subprocess.Popen([WINESERVER, "--persistent", "--foreground"], env=self.env(),
                                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL, preexec_fn=_end_with_parent)

            def listening():
                if self.server.poll() is not None:
                    return "ended"
                folders = self._server_folders()
                self.server_folders.update(folders)
                return any((folder / "socket").exists() for folder in folders)

            if wait_until(listening, PREFIX_TIMEOUT, "the prefix's wine server to make its socket") != "ended":
                return
            status = self.server.wait()
            self.server = None
        raise AssertionError(f"the wine server of {self.path} ended at its start twice (status {status})")

    def _end_server(self):
        """Ends the prefix's wine server and every Wine process of the prefix."""
        try:
            subprocess.run([WINESERVER, "--kill"], env=self.env(), stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            pass
        if self.server is not None:
            if self.server.poll() is None:
                self.server.terminate()
            self.server.wait(EXIT_TIMEOUT)
            self.server = None

    def _server_folders(self):
        """The folders where a wine server for this prefix keeps its socket
        and lock, those that exist: named server-<device>-<inode> after the
        prefix folder, in /tmp/.wine-<uid> (Wine's own place), in
        /run/user/<uid>/wine or, without that, in the folder under $TMPDIR
        (or /tmp) that the prefix's file "wineserver" names (Debian's)."""
        try:
            info = os.stat(self.path)
        except OSError:
            return []
        uid = os.getuid()
        bases = [Path(f"/tmp/.wine-{uid}"), Path(f"/run/user/{uid}/wine")]
        try:
            named = (self.path / "wineserver").read_text().strip()
        except OSError:
            named = ""
        if named:
            bases.append(Path(self.env().get("TMPDIR") or "/tmp") / named)
        name = f"server-{info.st_dev:x}-{info.st_ino:x}"
        return [base / name for base in bases if (base / name).is_dir()]

    def stop(self):
        """Ends every Wine process of the prefix and its wine server, and
        removes the prefix. What outlives the wine server's end is ended by
        its PID, and named on standard error."""
        if not self.root.exists():
            return
        # Known before the prefix goes: the server's folders, removed once it
        # has ended, so that no later prefix finds them.
        folders = self.server_folders | set(self._server_folders())
        try:
            subprocess.run([WINESERVER, "--kill"], env=self.env(), stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            pass
        try:
            wait_until(lambda: not self.processes(), EXIT_TIMEOUT, "the Wine processes to end")
        except WaitTimeout:
            left = self.processes()
            print(f"Wine processes left after wineserver --kill, ended by PID: "
                  f"{[(pid, process_argv(pid)) for pid in left]}", file=sys.stderr)
            for pid in left:
                end_pid(pid)
        if self.server is not None:
            self.server.wait(EXIT_TIMEOUT)
            self.server = None
        reap_ended_children()
        for folder in folders:
            shutil.rmtree(folder, ignore_errors=True)
            if folder.parent.name.startswith("wine-"):  # the prefix's own folder under $TMPDIR
                shutil.rmtree(folder.parent, ignore_errors=True)
        shutil.rmtree(self.root, ignore_errors=True)
        temporary_dirs.discard(self.root)

    def processes(self):
        """PIDs of the processes that run in this prefix, the wine server too."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                environ = Path(f"/proc/{entry}/environ").read_bytes().split(b"\0")
            except OSError:
                continue
            if f"WINEPREFIX={self.path}".encode() in environ and process_alive(int(entry)):
                found.append(int(entry))
        return found

    def program_processes(self):
        """PIDs of the Windows programs running in the prefix other than
        Wine's own (those in C:\\windows, which come and go with the server)."""
        found = []
        for pid in self.processes():
            argv = process_argv(pid) or [""]
            if self.server is not None and pid == self.server.pid:
                continue
            if not argv[0].lower().startswith("c:\\windows\\"):
                found.append(pid)
        return found

    # --- programs -------------------------------------------------------

    def start(self, name, exe, args=(), cwd=None, log_dir=None, **env):
        """Starts Windows program `exe` (a Unix path) with `args` in folder
        `cwd` (default: the exe's own). The Program's pid is the Unix pid of
        the Windows process: the one in its X windows' _NET_WM_PID."""
        exe = Path(exe)
        return Program(name, [WINE, exe, *args], cwd or exe.parent, self.env(**env), log_dir or exe.parent)

    def list_windows(self):
        """The visible top-level windows of the prefix's programs, with their
        classes and child texts (window_probe.exe)."""
        if self.probe_exe is None:
            raise AssertionError("no window_probe.exe given to the Wine prefix")
        # Now and then the loader ends a run with status 1 before the program
        # wrote a byte (seen once in some thousand runs, with the prefix's
        # programs working on); a second run answers. A failure that repeats
        # is reported.
        for attempt in range(PROBE_ATTEMPTS):
            try:
                out = self._run([WINE, self.probe_exe], "listing Wine's windows", timeout=PROBE_TIMEOUT)
                break
            except WineCommandFailed as error:
                if attempt + 1 == PROBE_ATTEMPTS or (error.status, error.output) != (1, b""):
                    raise
                time.sleep(0.2)
        windows = parse_probe(out.decode(errors="replace"))
        if windows is None:
            raise AssertionError(f"window_probe.exe's list is cut short:\n{out.decode(errors='replace')}")
        return windows

    def wait_window(self, title=None, window_class=None, timeout=START_TIMEOUT):
        """Waits for a visible top-level window of the given caption and/or
        Win32 class that is shown by an X window; returns its WineWindow
        (.x11 is the X window)."""
        seen = []

        def probe():
            seen[:] = self.list_windows()
            return [w for w in seen if w.x11 and (title is None or w.title == title)
                    and (window_class is None or w.window_class == window_class)]

        def describe():
            return "Wine's windows:\n" + "".join(f"  {w}\n" for w in seen) + self.desktop.describe()

        return wait_until(probe, timeout, f"a Wine window titled {title!r} of class {window_class!r}",
                          describe)[0]

    def close(self, wid):
        """Asks the window manager to close X window `wid` (_NET_CLOSE_WINDOW):
        Wine hands the program WM_CLOSE, as a click on the close box does.
        (Destroying the X window instead would leave the program running.)"""
        self.desktop.tool(["wmctrl", "-i", "-c", hex(wid)])


__all__ = ["WinePrefix", "WineWindow", "WineControl", "windows_path", "parse_probe", "JAPANESE_FACE", "WaitTimeout"]
