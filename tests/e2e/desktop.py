"""A private X desktop for end-to-end tests: Xvfb, openbox, processes, windows.

Everything here talks to the X server the way a user's session would: windows
are found through the window manager's properties, keys and clicks are real X
input events sent with xdotool (XTEST), pictures are taken with ImageMagick's
`import`. Every wait has a timeout and reports what it saw when it runs out.
"""

import ctypes
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

# How long a program gets to come up, or to go away, before a test gives up.
START_TIMEOUT = 15.0
EXIT_TIMEOUT = 10.0
TOOL_TIMEOUT = 10.0
POLL_INTERVAL = 0.05


class WaitTimeout(AssertionError):
    pass


def wait_until(probe, timeout, what, describe=None):
    """Calls probe() until it returns something truthy and returns that.

    Raises WaitTimeout naming `what`, with describe()'s text, after `timeout`
    seconds.
    """
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            text = f"timed out after {timeout:.1f} s waiting for {what}"
            if describe is not None:
                text += "\n" + describe()
            raise WaitTimeout(text)
        time.sleep(POLL_INTERVAL)


@dataclass(frozen=True)
class Rect:
    x: int
    y: int
    width: int
    height: int

    @property
    def right(self):
        return self.x + self.width

    @property
    def bottom(self):
        return self.y + self.height

    def union(self, other):
        x, y = min(self.x, other.x), min(self.y, other.y)
        return Rect(x, y, max(self.right, other.right) - x, max(self.bottom, other.bottom) - y)

    def __str__(self):
        return f"{self.width}x{self.height}+{self.x}+{self.y}"


_libc = ctypes.CDLL(None, use_errno=True)


def become_subreaper():
    """Makes processes that the tested programs start in their own sessions,
    and that outlive them, children of this test process, so that the test can
    find them by their parent and end them by PID."""
    PR_SET_CHILD_SUBREAPER = 36
    _libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def _end_with_parent():
    """Runs in a started child before exec: it gets SIGTERM when this test
    process ends, even when the test is killed (e.g. by CTest's timeout)."""
    PR_SET_PDEATHSIG = 1
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


# Directories that a test process made and removes when it ends.
temporary_dirs = set()


def end_cleanly_on_sigterm():
    """When this test process is told to end (SIGTERM, SIGINT, SIGHUP; e.g. by
    CTest's timeout), ends every process below it by PID and removes its
    temporary directories before it goes. (An exception raised instead would be
    caught by the test runner as one test's error, and the run would go on.)"""
    def handler(signum, frame):
        for pid in reversed(descendants(os.getpid())):
            end_pid(pid, timeout=1.0)
        for path in list(temporary_dirs):
            shutil.rmtree(path, ignore_errors=True)
        os._exit(128 + signum)
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, handler)


def _parent_pid(pid):
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    # The command name is in parentheses and may hold blanks.
    return int(stat[stat.rindex(")") + 2:].split()[1])


def descendants(pid):
    """PIDs of every living process below `pid`, children first."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            parent = _parent_pid(int(entry))
            if parent is not None:
                children.setdefault(parent, []).append(int(entry))
    found, queue = [], [pid]
    while queue:
        for child in children.get(queue.pop(0), []):
            found.append(child)
            queue.append(child)
    return found


def process_exe(pid):
    try:
        return os.readlink(f"/proc/{pid}/exe")
    except OSError:
        return None


def process_argv(pid):
    try:
        raw = Path(f"/proc/{pid}/cmdline").read_bytes()
    except OSError:
        return None
    return [part.decode(errors="replace") for part in raw.split(b"\0")[:-1]]


def process_alive(pid):
    """True while `pid` runs (a zombie counts as ended)."""
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2] != "Z"


def end_pid(pid, timeout=3.0):
    """Ends one process by its PID: SIGTERM, then SIGKILL; reaps it when it is
    a child of this process."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            break
        deadline = time.monotonic() + timeout
        while process_alive(pid) and time.monotonic() < deadline:
            time.sleep(POLL_INTERVAL)
        if not process_alive(pid):
            break
    try:
        os.waitpid(pid, os.WNOHANG)
    except ChildProcessError:
        pass


def reap_ended_children():
    """Collects the exit status of every ended child of this process. The
    processes that this process adopted as the subreaper (what a Windows
    program started under Wine, Wine's own services) are nobody else's to
    wait for: without this they stay as zombies, and when this process ends
    they pass to an init that may not collect them either. Call it once the
    Programs whose status a test reads have been waited for."""
    for pid in descendants(os.getpid()):
        if _parent_pid(pid) == os.getpid() and not process_alive(pid):
            try:
                os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                pass


def start_session_bus(env):
    """Starts a D-Bus session bus of a test's own (dbus-daemon) with the
    environment `env`; returns its Popen and its address."""
    read_end, write_end = os.pipe()
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", f"--print-address={write_end}"],
                           pass_fds=[write_end], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, preexec_fn=_end_with_parent)
    os.close(write_end)
    ready, _, _ = select.select([read_end], [], [], START_TIMEOUT)
    address = os.read(read_end, 512).decode().strip() if ready else ""
    os.close(read_end)
    if not address:
        end_pid(bus.pid)
        raise AssertionError("dbus-daemon did not report its address")
    return bus, address


class Program:
    """A process started by a test, its output kept in files."""

    def __init__(self, name, argv, cwd, env, log_dir):
        self.name = name
        self.argv = [str(a) for a in argv]
        self.stdout_path = Path(log_dir) / f"{name}.stdout"
        self.stderr_path = Path(log_dir) / f"{name}.stderr"
        # Files, not pipes: the programs pass their standard output and error
        # on to what they start, which may outlive them.
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.popen = subprocess.Popen(self.argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                          stdout=out, stderr=err, preexec_fn=_end_with_parent)
        self.pid = self.popen.pid

    def running(self):
        return self.popen.poll() is None

    def wait_exit(self, timeout=EXIT_TIMEOUT, describe=None):
        try:
            return self.popen.wait(timeout)
        except subprocess.TimeoutExpired:
            text = f"{self.name} (pid {self.pid}) still running after {timeout:.1f} s"
            if describe is not None:
                text += "\n" + describe()
            raise WaitTimeout(text) from None

    def end(self):
        if self.running():
            end_pid(self.pid)
        try:
            self.popen.wait(5)
        except subprocess.TimeoutExpired:
            pass

    def output(self):
        parts = []
        for label, path in (("stdout", self.stdout_path), ("stderr", self.stderr_path)):
            try:
                text = path.read_bytes().decode(errors="replace").strip()
            except OSError:
                text = "(unreadable)"
            if text:
                parts.append(f"--- {self.name} {label} ---\n{text}")
        state = "running" if self.running() else f"exit status {self.popen.returncode}"
        return f"{self.name} pid {self.pid} ({state})" + ("\n" + "\n".join(parts) if parts else "")


class Desktop:
    """Xvfb on a free display with a window manager (openbox unless told
    otherwise) managing its windows."""

    def __init__(self, width=1280, height=800, window_manager="openbox"):
        self.size = (width, height)
        self.window_manager = window_manager
        self.home = Path(tempfile.mkdtemp(prefix="dartlaunch-e2e-desktop-"))
        temporary_dirs.add(self.home)
        self.display = None
        self.xvfb = None
        self.wm = None

    # --- start and stop -------------------------------------------------

    def start(self):
        read_end, write_end = os.pipe()
        try:
            with open(self.home / "xvfb.log", "wb") as log:
                self.xvfb = subprocess.Popen(
                    ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                     f"{self.size[0]}x{self.size[1]}x24", "-dpi", "96", "-nolisten", "tcp", "-noreset"],
                    pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                    preexec_fn=_end_with_parent)
            os.close(write_end)
            number = b""
            deadline = time.monotonic() + START_TIMEOUT
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                ready, _, _ = select.select([read_end], [], [], max(left, 0))
                if not ready:
                    raise WaitTimeout("Xvfb did not report a display\n" + self._log("xvfb.log"))
                chunk = os.read(read_end, 32)
                if not chunk:
                    raise AssertionError("Xvfb ended before reporting a display\n" + self._log("xvfb.log"))
                number += chunk
        finally:
            os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.start_window_manager()
        return self

    def start_window_manager(self):
        """Starts the window manager and waits until it manages the display."""
        wm = self.window_manager
        if shutil.which(wm) is None:
            raise AssertionError(f"{wm} is not installed (scripts/dev.sh installs it)")
        argv = ["openbox", "--sm-disable"] if wm == "openbox" else [wm]
        if wm == "fluxbox":
            # Without a background of its own, fluxbox's first start tries to
            # set a wallpaper and reports the failure in a window of its own.
            config = self.home / ".fluxbox"
            config.mkdir(exist_ok=True)
            (config / "overlay").write_text("background: none\n")
            (config / "init").write_text(f"session.styleOverlay: {config / 'overlay'}\n")
        with open(self.home / f"{wm}.log", "wb") as log:
            self.wm = subprocess.Popen(argv, env=self.env(), stdin=subprocess.DEVNULL,
                                       stdout=log, stderr=subprocess.STDOUT, preexec_fn=_end_with_parent)
        wait_until(self._wm_ready, START_TIMEOUT, f"{wm} to manage the display",
                   lambda: self._log(f"{wm}.log"))

    def stop_window_manager(self):
        """Ends the window manager: the display goes on without one."""
        if self.wm is not None and self.wm.poll() is None:
            end_pid(self.wm.pid)
            self.wm.wait(5)

    def _wm_ready(self):
        if self.wm.poll() is not None:
            raise AssertionError(f"{self.window_manager} ended\n" + self._log(f"{self.window_manager}.log"))
        out = self.tool(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id" in out

    def stop(self):
        for proc in (self.wm, self.xvfb):
            if proc is not None and proc.poll() is None:
                end_pid(proc.pid)
                proc.wait(5)
        shutil.rmtree(self.home, ignore_errors=True)
        temporary_dirs.discard(self.home)

    def _log(self, name):
        try:
            return f"--- {name} ---\n" + (self.home / name).read_text(errors="replace")
        except OSError:
            return f"--- {name}: unreadable ---"

    def env(self, **extra):
        """The environment of a program in this desktop session."""
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_IM_MODULE", "XMODIFIERS",
                            "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER", "XAUTHORITY")}
        env.update(DISPLAY=self.display, HOME=str(self.home), XDG_CONFIG_HOME=str(self.home / "config"),
                   XDG_RUNTIME_DIR=str(self.home), LANG="C.UTF-8", LC_ALL="C.UTF-8",
                   QT_QPA_PLATFORM="xcb", NO_AT_BRIDGE="1")
        env.update({k: str(v) for k, v in extra.items()})
        return env

    # --- X tools --------------------------------------------------------

    def tool(self, argv, check=True, timeout=TOOL_TIMEOUT, binary=False):
        done = subprocess.run(argv, env=self.env(), stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=timeout)
        if check and done.returncode != 0:
            raise AssertionError(f"{' '.join(map(str, argv))} failed ({done.returncode}): "
                                 f"{done.stderr.decode(errors='replace').strip()}")
        return done.stdout if binary else done.stdout.decode(errors="replace")

    def xdotool(self, *args, check=True):
        return self.tool(["xdotool", *map(str, args)], check=check)

    # --- windows --------------------------------------------------------

    def _wininfo(self, wid, *flags):
        return self.tool(["xwininfo", "-id", str(wid), *flags], check=False)

    def root_id(self):
        out = self.tool(["xwininfo", "-root"])
        return int(out.split("Window id:")[1].split()[0], 16)

    def client_windows(self):
        """Every top-level client window the window manager knows (managed
        windows, each inside its frame), from the root window's list."""
        out = self.tool(["xprop", "-root", "_NET_CLIENT_LIST"], check=False)
        if "#" not in out:
            return []
        return [int(w.strip(), 16) for w in out.split("#", 1)[1].split(",") if w.strip()]

    def viewable_children_of_root(self):
        """Top-level windows that are on screen: frames and unmanaged
        (override-redirect) windows such as a combo box's popup list."""
        out = self.tool(["xwininfo", "-root", "-children"])
        ids = []
        for line in out.splitlines():
            line = line.strip()
            if line.startswith("0x"):
                ids.append(int(line.split()[0], 16))
        return [w for w in ids if self.viewable(w)]

    def viewable(self, wid):
        return "Map State: IsViewable" in self._wininfo(wid)

    def geometry(self, wid):
        """The window's rectangle on the screen (absolute position, inner size)."""
        out = self._wininfo(wid)
        if "Absolute upper-left X" not in out:
            return None
        field = {}
        for line in out.splitlines():
            if ":" in line:
                key, _, value = line.strip().partition(":")
                field[key] = value.strip()
        return Rect(int(field["Absolute upper-left X"]), int(field["Absolute upper-left Y"]),
                    int(field["Width"]), int(field["Height"]))

    def override_redirect(self, wid):
        return "Override Redirect State: yes" in self._wininfo(wid)

    def parent(self, wid):
        out = self._wininfo(wid, "-children")
        if "Parent window id:" not in out:
            return None
        return int(out.split("Parent window id:")[1].split()[0], 16)

    def frame_of(self, wid):
        """The window manager's frame around client `wid`: its ancestor that is
        a direct child of the root window (the window itself when unframed)."""
        root = self.root_id()
        current = wid
        while True:
            up = self.parent(current)
            if up is None or up == 0:
                return None
            if up == root:
                return current
            current = up

    def frame_geometry(self, wid):
        frame = self.frame_of(wid)
        return self.geometry(frame) if frame is not None else None

    def name(self, wid):
        return self.xdotool("getwindowname", wid, check=False).rstrip("\n")

    def pid_of(self, wid):
        out = self.tool(["xprop", "-id", str(wid), "_NET_WM_PID"], check=False)
        if "=" not in out:
            return None
        return int(out.split("=")[1])

    def window_types(self, wid):
        out = self.tool(["xprop", "-id", str(wid), "_NET_WM_WINDOW_TYPE"], check=False)
        if "=" not in out:
            return []
        return [t.strip().replace("_NET_WM_WINDOW_TYPE_", "") for t in out.split("=", 1)[1].split(",")]

    def allowed_actions(self, wid):
        """What the window manager lets the user do with the window (MOVE,
        RESIZE, MAXIMIZE_HORZ, CLOSE, ...), from _NET_WM_ALLOWED_ACTIONS."""
        out = self.tool(["xprop", "-id", str(wid), "_NET_WM_ALLOWED_ACTIONS"], check=False)
        if "=" not in out:
            return set()
        return {a.strip().replace("_NET_WM_ACTION_", "") for a in out.split("=", 1)[1].split(",")}

    def windows_of(self, pid):
        """Viewable managed windows of process `pid`."""
        return [w for w in self.client_windows() if self.pid_of(w) == pid and self.viewable(w)]

    def popups_of(self, pid):
        """Viewable unmanaged windows (popup lists, menus) of process `pid`."""
        return [w for w in self.viewable_children_of_root()
                if self.override_redirect(w) and self.pid_of(w) == pid]

    def find_window(self, name=None, pid=None):
        """The viewable managed windows matching the exact `name` and `pid`."""
        found = []
        for w in self.client_windows():
            if pid is not None and self.pid_of(w) != pid:
                continue
            if name is not None and self.name(w) != name:
                continue
            if self.viewable(w):
                found.append(w)
        return found

    def wait_window(self, name=None, pid=None, timeout=START_TIMEOUT, what=None):
        windows = wait_until(lambda: self.find_window(name, pid), timeout,
                             what or f"a window named {name!r} of pid {pid}", self.describe)
        return windows[0]

    def active_window(self):
        out = self.tool(["xprop", "-root", "_NET_ACTIVE_WINDOW"], check=False)
        if "#" not in out:
            return None
        wid = int(out.split("#")[1].split(",")[0].strip(), 16)
        return wid or None

    def wait_active(self, wid, timeout=START_TIMEOUT):
        wait_until(lambda: self.active_window() == wid, timeout,
                   f"window 0x{wid:x} to become the active window", self.describe)

    def describe(self):
        """What is on screen, for a failure message."""
        lines = ["windows on screen:"]
        active = self.active_window()
        for w in self.client_windows():
            if not self.viewable(w):
                continue
            mark = " (active)" if w == active else ""
            lines.append(f"  0x{w:x} {self.name(w)!r} pid {self.pid_of(w)} type {self.window_types(w)} "
                         f"client {self.geometry(w)} frame {self.frame_geometry(w)}{mark}")
        for w in self.viewable_children_of_root():
            if self.override_redirect(w) and self.pid_of(w) is not None:
                lines.append(f"  0x{w:x} unmanaged pid {self.pid_of(w)} type {self.window_types(w)} "
                             f"{self.geometry(w)}")
        return "\n".join(lines)

    # --- input ----------------------------------------------------------

    def key(self, *keys):
        """Presses and releases each key (xdotool key names, e.g. shift+Return)."""
        self.xdotool("key", "--delay", "40", *keys)

    def type_text(self, text):
        self.xdotool("type", "--delay", "40", text)

    def map_characters(self, text):
        """Gives every character of `text` that no key of the keyboard map
        types a free key of its own. Without it, typing such a character
        binds a key to it for the moment and back (xdotool), and each change
        of the map makes a program re-read it: Wine's programs lose the input
        sent meanwhile. So a test maps its characters before it starts the
        program that it types them into. The lowest free keys are taken
        (Wine ignores characters on the highest ones)."""
        used, free = set(), []
        for line in self.tool(["xmodmap", "-pke"]).splitlines():
            left, _, right = line.partition("=")
            keycode = int(left.split()[1])
            if right.split():
                used.update(right.split())
            elif keycode > 8:  # 8, the lowest keycode, stands for no key in XKB
                free.append(keycode)
        expressions = []
        for symbol in sorted({f"U{ord(c):04X}" for c in text if ord(c) >= 0x80} - used):
            if not free:
                raise AssertionError(f"no free key left in the keyboard map for {chr(int(symbol[1:], 16))!r}")
            expressions += ["-e", f"keycode {free.pop(0)} = {symbol}"]
        if expressions:
            self.tool(["xmodmap", *expressions])

    def pointer(self):
        """Where the mouse pointer is: (x, y)."""
        out = self.xdotool("getmouselocation", "--shell")
        place = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(place["X"]), int(place["Y"])

    def click(self, x, y):
        # `mousemove --sync` waits for the pointer to move, so it would wait
        # for ever when the pointer already stands there (a second click on
        # the same spot).
        if self.pointer() != (x, y):
            self.xdotool("mousemove", "--sync", x, y)
        self.xdotool("click", 1)

    # --- pictures -------------------------------------------------------

    def capture(self, rect):
        """The screen's pixels inside `rect`, as (width, height, RGB bytes)."""
        data = self.tool(["import", "-silent", "-window", "root", "-crop", str(rect), "+repage",
                          "-depth", "8", "ppm:-"], binary=True)
        return parse_ppm(data)


def parse_ppm(data):
    """Decodes a binary PPM (P6) into (width, height, RGB bytes, 8 bits each)."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1  # the single blank after the maximum value
    if fields[0] != b"P6":
        raise ValueError(f"not a binary PPM: {fields[0]!r}")
    width, height, maxval = int(fields[1]), int(fields[2]), int(fields[3])
    if maxval < 256:
        pixels = data[pos:pos + width * height * 3]
    else:
        raw = data[pos:pos + width * height * 6]
        pixels = bytes(raw[i] for i in range(0, len(raw), 2))  # high byte of each sample
    if len(pixels) != width * height * 3:
        raise ValueError("PPM data cut short")
    return width, height, pixels
