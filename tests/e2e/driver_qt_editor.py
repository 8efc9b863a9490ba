"""The Qt settings editor for the rows (rows_settings_editor.py): a mixin of
RowDriver and DesktopTestCase (see driver_editor.py for what every editor
driver offers).

What X cannot tell, the text of a message box and which control has the
keyboard focus, comes from the editor's accessible tree, as a screen reader
reads it over AT-SPI (atspi_tree.py), on the session bus of the desktop, with
Qt's accessibility bridge always on.
"""

import json

from atspi_session import walk
from desktop import START_TIMEOUT, wait_until
from driver_editor import CONTROLS, EDITOR_CAPTION, EditorBox, EditorDriverBase

# The roles of the controls that take the focus, as AT-SPI names them.
FOCUS_ROLES = {"text": "field", "push button": "button", "check box": "box"}


class QtEditorDriver(EditorDriverBase):
    """Needs `accessibility`, the desktop's AccessibilitySession
    (atspi_session.py), which the Qt driver starts with its desktop."""

    def start_editor_program(self, args):
        return self.start(f"dartlaunchopt-{len(self.programs)}", [self.editor_path, *args],
                          **self.accessibility.env)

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

    def accessible_tree(self, program):
        """The program's accessible tree (atspi_tree.py), or None while it has no window there."""
        return self.accessibility.tree(program.pid)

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
