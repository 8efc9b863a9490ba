"""What the settings editor's drivers (driver_qt_editor.py,
driver_win32_editor.py) do alike: the dialog's controls by the names rows call
them, and what is the same on the X desktop for both front-ends (clicks and
keys, the window manager's close box, the dialog's frame, another program's
window).

Rows call a control by its name in CONTROLS: each field by the settings key
it shows ("width" for Width), the button beside a field by the field's name
and " ...", the check boxes by their keys, and "settings file", "OK",
"Cancel". A front-end's driver adds how the editor starts, how its dialog and
its boxes are found and read, and which control has the keyboard focus.

What the rows call, besides RowDriver's files(), native(), encode() and
file_bytes():
  open_editor(*args, typing="")  start it, wait for its dialog to be active
  editor_running(), editor_exit_status(), editor_windows(), editor_dialog
  dialog_caption(), dialog_place(), dialog_client_size(), dialog_resizable()
  set_field(name, text), click_on(name), key(*keys), type_text(text),
  close_by_close_box()
  wait_box() -> EditorBox (window, title, texts); dismiss_box(box, key)
  focused_control(), wait_focus(name, what)
  start_other_program(), activate_other_program(), return_to_dialog(by),
  other_program_running()
"""

from collections import namedtuple

from desktop import EXIT_TIMEOUT, START_TIMEOUT, wait_until
from e2e_case import EDITOR_CAPTION, FIXED_SIZE_FORBIDS

# kind: "field", "button" or "box"; place: (left, top, width, height) in the
# client area, as settings_editor/dialog_layout.h designs it (a caption that
# grows in a wider font moves no control's middle off it); accessible_name:
# what a screen reader calls it.
Control = namedtuple("Control", "kind place accessible_name")

CONTROLS = {
    "settings file": Control("field", (96, 16, 137, 20), "INIファイル"),
    "settings file ...": Control("button", (232, 16, 20, 20), "INIファイルを選択"),
    "dat_path": Control("field", (96, 40, 137, 20), "DATファイル"),
    "dat_path ...": Control("button", (232, 40, 20, 20), "DATファイルを選択"),
    "width": Control("field", (96, 64, 81, 20), "横幅"),
    "app_path": Control("field", (48, 120, 241, 20), "開くアプリ（マクロも一緒に書く）"),
    "app_path ...": Control("button", (288, 120, 20, 20), "開くアプリを選択"),
    "shift_app_path": Control("field", (48, 168, 241, 20),
                              "Shift+Enter時のアプリ（マクロも一緒に書く）"),
    "shift_app_path ...": Control("button", (288, 168, 20, 20), "Shift+Enter時のアプリを選択"),
    "Edit_path": Control("field", (48, 216, 241, 20), "設定ファイルを開くエディタ"),
    "Edit_path ...": Control("button", (288, 216, 20, 20), "設定ファイルを開くエディタを選択"),
    "title_inifile": Control("box", (16, 256, 193, 17), "INIファイルをタイトルバーに表示"),
    "title_inifile_name": Control("box", (40, 280, 89, 17), "名前で表示"),
    "title_inifile_namestring": Control("field", (128, 280, 121, 20), "タイトルバーに表示する名前"),
    "title_combo_value": Control("box", (16, 312, 185, 17), "選択内容をタイトルバーに表示"),
    "combo_down": Control("box", (16, 344, 201, 17), "コンボボックスをドロップダウンする"),
    "downcount": Control("field", (168, 368, 105, 20), "ドロップダウンの行数"),
    "OK": Control("button", (48, 408, 75, 25), "OK"),
    "Cancel": Control("button", (200, 408, 75, 25), "キャンセル"),
}

# Where another program's window stands, clear of the dialog.
OTHER_PROGRAM_PLACE = "+700+500"


class EditorBox:
    """A window of the editor over its dialog (a message box, an Open
    dialog): its X window, its caption, and the texts of its labels (a
    message box's message among them), read when first asked for."""

    def __init__(self, window, title, read_texts):
        self.window = window
        self.title = title
        self._read_texts = read_texts
        self._texts = None

    @property
    def texts(self):
        if self._texts is None:
            self._texts = self._read_texts()
        return self._texts

    def __repr__(self):
        return f"EditorBox(0x{self.window:x}, {self.title!r})"


class EditorDriverBase:
    """A mixin of a DesktopTestCase; a front-end's editor driver defines
    start_editor_program(args), find_dialog(program), find_box(program,
    dialog), focused_control() and may define field_typed(name, text)."""
    editor_program = None  # the Program of the editor opened last
    editor_dialog = None   # its dialog's X window
    other_program = None   # the Program that start_other_program() started
    other_window = None    # and its X window

    # --- the editor and its dialog ---------------------------------------

    def open_editor(self, *args, typing=""):
        """Starts the settings editor beside the test's files with `args`,
        and waits for its dialog to be on screen with the keyboard focus.
        `typing`: every character that the row will type (the keyboard map
        gets keys for them before the program starts)."""
        self.desktop.map_characters(typing)
        self.editor_program = self.start_editor_program(args)
        self.editor_dialog = self.find_dialog(self.editor_program)
        self.desktop.wait_active(self.editor_dialog)
        return self.editor_program

    def editor_running(self):
        return self.editor_program.running()

    def editor_exit_status(self, timeout=EXIT_TIMEOUT):
        """Waits for the editor to end; its exit status."""
        return self.editor_program.wait_exit(timeout, self.situation)

    def dialog_caption(self):
        return self.desktop.name(self.editor_dialog)

    def dialog_frame(self):
        """The dialog's frame on the screen, as the window manager placed it (a Rect)."""
        return self.desktop.frame_geometry(self.editor_dialog)

    def dialog_place(self):
        """(left, top) of the dialog's frame where the program put it."""
        frame = self.dialog_frame()
        return frame.x, frame.y

    def dialog_client_size(self):
        """(width, height) of the dialog's client area."""
        client = self.desktop.geometry(self.editor_dialog)
        return client.width, client.height

    def dialog_resizable(self):
        """Whether the window manager offers to resize or maximise the dialog."""
        return bool(self.desktop.allowed_actions(self.editor_dialog) & FIXED_SIZE_FORBIDS)

    def editor_windows(self):
        """The editor's windows on screen: its dialog and whatever it opened."""
        return self.desktop.windows_of(self.editor_program.pid)

    def wait_dialog_alone(self, what="the editor to show its dialog alone"):
        """Waits until the dialog is the editor's only window and is active."""
        wait_until(lambda: self.editor_windows() == [self.editor_dialog], START_TIMEOUT, what, self.situation)
        self.desktop.wait_active(self.editor_dialog)

    # --- controls -------------------------------------------------------

    def click_on(self, name):
        """Clicks the middle of the control `name` (CONTROLS)."""
        self.click_control(self.editor_dialog, CONTROLS[name].place)

    def set_field(self, name, text):
        """Replaces the text of field `name` by typing `text` into it (its
        characters given to open_editor's `typing`)."""
        self.click_on(name)
        self.desktop.key("ctrl+a")
        self.desktop.type_text(text)
        self.field_typed(name, text)

    def field_typed(self, name, text):
        """Waits, where the front-end needs it, for typed `text` to have reached field `name`."""

    def key(self, *keys):
        """Presses and releases each key (xdotool names: "Return", "shift+Tab")."""
        self.desktop.key(*keys)

    def type_text(self, text):
        self.desktop.type_text(text)

    def close_by_close_box(self):
        """Closes the dialog as its close box does: the window manager asks
        the program to close it (_NET_CLOSE_WINDOW)."""
        self.desktop.tool(["wmctrl", "-i", "-c", hex(self.editor_dialog)])

    # --- boxes over the dialog --------------------------------------------

    def wait_box(self):
        """Waits for a window of the editor other than its dialog (a message
        box, an Open dialog) to be active; an EditorBox."""
        box = self.find_box(self.editor_program, self.editor_dialog)
        self.desktop.wait_active(box.window)
        return box

    def dismiss_box(self, box, key):
        """Presses `key` in the active `box` and waits for the dialog to be
        the editor's only window, active again."""
        self.desktop.wait_active(box.window)
        self.desktop.key(key)
        self.wait_dialog_alone(f"{box} to close after {key}, the dialog staying")

    # --- the keyboard focus -----------------------------------------------

    def wait_focus(self, name, what=None):
        """Waits for control `name` to have the keyboard focus."""
        seen = []

        def probe():
            seen[:] = [self.focused_control()]
            return seen[0] == name

        wait_until(probe, 5, what or f"{name} to have the keyboard focus",
                   lambda: f"the focus is on {seen[-1] if seen else None}\n{self.situation()}")

    # --- another program ----------------------------------------------------

    def start_other_program(self):
        """Starts another program with a window of its own, beside the dialog."""
        self.other_program = self.start("xmessage", ["xmessage", "-geometry", OTHER_PROGRAM_PLACE,
                                                     "another program"])
        # xmessage sets no _NET_WM_PID: found by its caption.
        self.other_window = self.desktop.wait_window("xmessage", what="the other program's window")

    def other_program_running(self):
        return self.other_program.running()

    def activate_other_program(self):
        """Clicks into the other program's window and waits for it to be active."""
        area = self.desktop.geometry(self.other_window)
        self.desktop.click(area.x + area.width // 2, area.y + 5)
        self.desktop.wait_active(self.other_window)

    def return_to_dialog(self, by):
        """Makes the dialog active again, `by` "alt+Tab" or "title bar" (a click on it)."""
        if by == "alt+Tab":
            self.desktop.key("alt+Tab")
        elif by == "title bar":
            frame, client = self.dialog_frame(), self.desktop.geometry(self.editor_dialog)
            self.desktop.click(frame.x + frame.width // 2, (frame.y + client.y) // 2)
        else:
            raise ValueError(f"no way back named {by!r}")
        self.desktop.wait_active(self.editor_dialog)


__all__ = ["CONTROLS", "EDITOR_CAPTION", "EditorBox", "EditorDriverBase"]
