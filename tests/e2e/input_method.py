"""A Japanese input method as a user's desktop runs it: fcitx5 with the anthy
engine, on a session bus of its own, for the programs of one test desktop.

Programs reach it through the variables of `env`: Qt's fcitx5 front-end over
the bus (QT_IM_MODULE) and X's input method protocol (XMODIFIERS), which Wine
speaks. Over X's protocol fcitx5 shows the text being composed in a window of
its own, and programs get only the committed text; with `xim_on_the_spot` it
sends them the composition to show themselves (Wine's windows then get it in
WM_IME_COMPOSITION before the result). `state()` tells what fcitx5-remote
says: "0" no input context, "1" an input context with the input method off,
"2" composing with anthy.
"""

import shutil
import subprocess

from desktop import START_TIMEOUT, Program, end_pid, start_session_bus, wait_until


class InputMethod:
    def __init__(self, desktop, log_dir, xim_on_the_spot=False):
        self.desktop = desktop
        self.log_dir = log_dir
        self.xim_on_the_spot = xim_on_the_spot
        self.env = {}
        self._bus = None
        self._fcitx = None

    def start(self):
        for tool in ("fcitx5", "fcitx5-remote", "dbus-daemon"):
            if shutil.which(tool) is None:
                raise AssertionError(f"{tool} is not installed (scripts/dev.sh installs it)")
        profile = self.desktop.home / "config" / "fcitx5" / "profile"
        profile.parent.mkdir(parents=True, exist_ok=True)
        profile.write_text("[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=anthy\n\n"
                           "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                           "[Groups/0/Items/1]\nName=anthy\nLayout=\n\n"
                           "[GroupOrder]\n0=Default\n")
        (profile.parent / "conf").mkdir(exist_ok=True)
        (profile.parent / "conf" / "xim.conf").write_text(f"UseOnTheSpot={self.xim_on_the_spot}\n")
        self._bus, address = start_session_bus(self.desktop.env())
        self.env = {"DBUS_SESSION_BUS_ADDRESS": address, "QT_IM_MODULE": "fcitx", "XMODIFIERS": "@im=fcitx"}
        self._fcitx = Program("fcitx5", ["fcitx5", "--disable=notificationitem,kimpanel"], self.desktop.home,
                              self.desktop.env(**self.env), self.log_dir)
        wait_until(lambda: self.state() in ("0", "1", "2"), START_TIMEOUT, "fcitx5 to answer on the bus",
                   self._fcitx.output)

    def stop(self):
        if self._fcitx is not None:
            self._fcitx.end()
        if self._bus is not None:
            end_pid(self._bus.pid)

    def state(self):
        done = subprocess.run(["fcitx5-remote"], env=self.desktop.env(**self.env), capture_output=True,
                              stdin=subprocess.DEVNULL, timeout=10)
        return done.stdout.decode(errors="replace").strip()

    def switch_on(self, describe=None):
        """Waits for the focused window's input context, then Ctrl+Space, as
        a user switches the input method on."""
        wait_until(lambda: self.state() == "1", START_TIMEOUT, "the window's input context in fcitx5", describe)
        self.desktop.key("ctrl+space")
        wait_until(lambda: self.state() == "2", 5, "anthy to be active", describe)
