"""The Windows settings editor, dartlaunchopt.exe under Wine, for the rows
(rows_settings_editor.py): a mixin of RowDriver and WineTestCase, whose
exe_variables name the editor "editor_exe" (so that setUp copies it to
self.editor_path). See driver_editor.py for what every editor driver offers.

What X cannot tell, a window's Win32 class, the texts of a message box and
which control has the keyboard focus, comes from window_probe.exe's listing
(wine.py).
"""

from desktop import START_TIMEOUT, wait_until
from driver_editor import CONTROLS, EDITOR_CAPTION, EditorBox, EditorDriverBase
from wine_case import EDITOR_CLASS, MESSAGE_BOX_CLASS


class Win32EditorDriver(EditorDriverBase):

    def start_editor_program(self, args):
        return self.start_exe(self.editor_path, *args)

    def find_dialog(self, program):
        return self.window_of(program, EDITOR_CAPTION, EDITOR_CLASS)

    def find_box(self, program, dialog):
        # The boxes are the system's dialogs (a message box, the Open
        # dialog), of its dialog class.
        def boxes():
            found = set(self.desktop.windows_of(program.pid)) - {dialog}
            if not found:
                return []
            return [w for w in self.wine.list_windows() if w.x11 in found and w.window_class == MESSAGE_BOX_CLASS]

        listed = wait_until(boxes, START_TIMEOUT, f"a system dialog box ({MESSAGE_BOX_CLASS}) of {program.name} "
                                                  "over its dialog", self.situation)[0]
        return EditorBox(listed.x11, listed.title, lambda: [text for text in listed.texts("Static") if text])

    def field_typed(self, name, text):
        # A key outside the keyboard map makes Wine re-read the map, and
        # input sent meanwhile can be lost: typing counts once it is there.
        self.wait_control_text(self.editor_dialog, CONTROLS[name].place, text)

    def dialog_place(self):
        # Where the program put its frame, as Windows keeps it: openbox's
        # frame around Wine's window stands a few pixels off it.
        return self.wine_window(self.editor_dialog).rect[:2]

    def focused_control(self):
        """The name (CONTROLS) of the dialog's control that has the keyboard
        focus; None when none has; a description of a control of another
        place."""
        listed = self.wine_window(self.editor_dialog)
        focus = listed.focus
        if focus is None:
            return None
        for name, control in CONTROLS.items():
            there = listed.control_at(control.place)
            if there is not None and (there.window_class, there.place) == (focus.window_class, focus.place):
                return name
        return f"a {focus.window_class} at {focus.place}"


__all__ = ["Win32EditorDriver"]
