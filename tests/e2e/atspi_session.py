"""A session bus of a test's own, through which Qt programs reach the
accessibility bus (at-spi2-core starts that on demand), and the accessible
tree of a program read over it as a screen reader reads it (atspi_tree.py)."""

import json
import shutil
import subprocess
from pathlib import Path

from desktop import end_pid, start_session_bus

HERE = Path(__file__).resolve().parent
PYTHON = "/usr/bin/python3"  # Debian's, which has pyatspi


def check_installed():
    for tool in ("dbus-daemon", "/usr/libexec/at-spi-bus-launcher"):
        if shutil.which(tool) is None:
            raise AssertionError(f"{tool} is not installed (scripts/dev.sh installs at-spi2-core)")
    if subprocess.run([PYTHON, "-c", "import pyatspi"], capture_output=True).returncode != 0:
        raise AssertionError("pyatspi is not installed (scripts/dev.sh installs python3-pyatspi)")


class AccessibilitySession:
    """A dbus-daemon for the programs of one desktop; `env` is what a program
    needs to be read by a screen reader there."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.bus, address = start_session_bus(desktop.env())
        self.env = {"DBUS_SESSION_BUS_ADDRESS": address, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}

    def stop(self):
        end_pid(self.bus.pid)
        try:
            self.bus.wait(5)
        except subprocess.TimeoutExpired:
            pass

    def tree(self, pid, registered=False):
        """The accessible tree of process `pid` (atspi_tree.py's JSON), or None
        while it has no window there (`registered`: while it is not there)."""
        done = subprocess.run([PYTHON, "-B", str(HERE / "atspi_tree.py"), str(pid),
                               *(["--registered"] if registered else [])],
                              env=self.desktop.env(**self.env), capture_output=True, timeout=60)
        if done.returncode != 0:
            raise AssertionError("atspi_tree.py failed: " + done.stderr.decode(errors="replace"))
        return json.loads(done.stdout.decode())


def walk(node):
    yield node
    for child in node["children"]:
        yield from walk(child)
