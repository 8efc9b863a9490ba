"""The Qt settings editor for the rows (rows_settings_editor.py): a mixin of
RowDriver and DesktopTestCase (see driver_editor.py for what every editor
driver offers).

What X cannot tell, the text of a message box and which control has the
keyboard focus, comes from the editor's accessible tree, as a screen reader
reads it over AT-SPI (atspi_tree.py): each test starts a session bus of its
own, and the editor runs with Qt's accessibility bridge always on.
"""

import json
import os
import select
import shutil
import subprocess
from pathlib import Path

from desktop import START_TIMEOUT, _end_with_parent, end_pid, process_alive, wait_until
from driver_editor import CONTROLS, EDITOR_CAPTION, EditorBox, EditorDriverBase

HERE = Path(__file__).resolve().parent
PYTHON = "/usr/bin/python3"  # the system's, which has pyatspi

# The roles of the controls that take the focus, as AT-SPI names them.
FOCUS_ROLES = {"text": "field", "push button": "button", "check box": "box"}


def walk(node):
    yield node
    for child in node["children"]:
        yield from walk(child)


class QtEditorDriver(EditorDriverBase):
    accessibility_env = None  # the environment of the test's session bus (a test is an instance)
    accessibility_bus = None  # its dbus-daemon

    def start_editor_program(self, args):
        return self.start(f"dartlaunchopt-{len(self.programs)}", [self.editor_path, *args],
                          **self.accessibility())

    def find_dialog(self, program):
        return self.desktop.wait_window(EDITOR_CAPTION, program.pid)

    def find_box(self, program, dialog):
        boxes = wait_until(lambda: [w for w in self.desktop.windows_of(program.pid) if w != dialog],
                           START_TIMEOUT, f"a window of {program.name} over its dialog", self.situation)
        title = self.desktop.name(boxes[0])
        return EditorBox(boxes[0], title, lambda: self._box_texts(program, title))

    def _box_texts(self, program, title):
        windows = [w for w in self.wait_tree(program, lambda t: any(w["name"] == title for w in t["children"]),
                                             f"a window named {title!r} in the accessible tree")["children"]
                   if w["name"] == title]
        return [n["name"] for n in walk(windows[0]) if n["role"] == "label" and n["name"]]

    def focused_control(self):
        """The name (CONTROLS) of the dialog's control that has the keyboard
        focus; None when none has; a description of a control of another name."""
        tree = self.accessible_tree(self.editor_program)
        dialogs = [w for w in (tree or {"children": []})["children"] if w["name"] == EDITOR_CAPTION]
        if not dialogs:
            return None
        focused = [n for n in walk(dialogs[0]) if "focused" in n["states"]]
        if not focused:
            return None
        node = focused[0]
        for name, control in CONTROLS.items():
            if FOCUS_ROLES.get(node["role"]) == control.kind and node["name"] == control.accessible_name:
                return name
        return f"a {node['role']} named {node['name']!r}"

    # --- AT-SPI -------------------------------------------------------------

    def accessibility(self):
        """The environment that puts a program on the test's own session bus
        with its accessibility bridge on. The bus starts at the first call,
        and again after next_case() ended it with everything the test started."""
        if self.accessibility_bus is not None and process_alive(self.accessibility_bus.pid):
            return self.accessibility_env
        for tool in ("dbus-daemon", "/usr/libexec/at-spi-bus-launcher"):
            if shutil.which(tool) is None:
                raise AssertionError(f"{tool} is not installed (scripts/dev.sh installs at-spi2-core)")
        read_end, write_end = os.pipe()
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", f"--print-address={write_end}"],
                               pass_fds=[write_end], env=self.desktop.env(), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=_end_with_parent)
        os.close(write_end)
        ready, _, _ = select.select([read_end], [], [], START_TIMEOUT)
        address = os.read(read_end, 512).decode().strip() if ready else ""
        os.close(read_end)
        self.addCleanup(end_pid, bus.pid)
        if not address:
            raise AssertionError("dbus-daemon did not report its address")
        self.accessibility_bus = bus
        self.accessibility_env = {"DBUS_SESSION_BUS_ADDRESS": address, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
        return self.accessibility_env

    def accessible_tree(self, program):
        """The program's accessible tree (atspi_tree.py), or None while it has no window there."""
        done = subprocess.run([PYTHON, "-B", str(HERE / "atspi_tree.py"), str(program.pid)],
                              env=self.desktop.env(**self.accessibility()), capture_output=True, timeout=60)
        if done.returncode != 0:
            raise AssertionError("atspi_tree.py failed (python3-pyatspi installed?): "
                                 + done.stderr.decode(errors="replace"))
        return json.loads(done.stdout.decode())

    def wait_tree(self, program, probe, what):
        """Waits until probe(tree) holds; returns the tree."""
        seen = {}

        def ready():
            seen["tree"] = self.accessible_tree(program)
            return seen["tree"] if seen["tree"] is not None and probe(seen["tree"]) else None

        return wait_until(ready, START_TIMEOUT, what,
                          lambda: json.dumps(seen.get("tree"), ensure_ascii=False, indent=1)[:20000] + "\n"
                          + self.situation())


__all__ = ["QtEditorDriver"]
