"""Both programs as a screen reader meets them: their accessible trees over
AT-SPI (Qt's bridge, on a session bus of the test's own with at-spi2-core),
read with pyatspi as a screen reader reads them. Roles, names, the labels tied
to the settings editor's fields, the launcher's field and list of entries, and
the description of the integer error box; and the launcher's list telling a
screen reader which entry it selects (atspi_events.py)."""

import json
import queue
import subprocess
import threading
import unittest

from atspi_session import HERE, PYTHON, AccessibilitySession, check_installed, walk
from desktop import START_TIMEOUT, _end_with_parent, end_pid, wait_until
from e2e_case import EDITOR_CAPTION, LAUNCHER_CAPTION, DesktopTestCase

# Places of controls in the dialog's client area: (left, top, width, height).
EDIT_WIDTH = (96, 64, 81, 20)
BUTTON_OK = (48, 408, 75, 25)

# The settings editor's fields by name, each with the label it is tied to
# (None: no label of its own).
FIELDS = {
    "INIファイル": "INIファイル",
    "DATファイル": "DATファイル",
    "横幅": "横幅",
    "開くアプリ（マクロも一緒に書く）": "開くアプリ（マクロも一緒に書く）",
    "Shift+Enter時のアプリ（マクロも一緒に書く）": "Shift+Enter時のアプリ（マクロも一緒に書く）",
    "設定ファイルを開くエディタ": "設定ファイルを開くエディタ",
    "タイトルバーに表示する名前": None,
    "ドロップダウンの行数": "ドロップダウンの行数",
}
BUTTONS = {"INIファイルを選択", "DATファイルを選択", "開くアプリを選択", "Shift+Enter時のアプリを選択",
           "設定ファイルを開くエディタを選択", "OK", "キャンセル"}
CHECK_BOXES = {"INIファイルをタイトルバーに表示", "名前で表示", "選択内容をタイトルバーに表示",
               "コンボボックスをドロップダウンする"}


# Roles of what only holds controls, such as the form and the area it
# scrolls in.
CONTAINER_ROLES = {"filler", "panel", "scroll pane", "viewport", "scroll bar"}


def labelled_by(node):
    return [target for relation in node["relations"] if relation["type"] == "labelled by"
            for target in relation["targets"]]


class AccessibilityTest(DesktopTestCase):

    @classmethod
    def setUpClass(cls):
        check_installed()
        super().setUpClass()

    def setUp(self):
        super().setUp()
        # A session bus of this test's own.
        session = AccessibilitySession(self.desktop)
        self.addCleanup(session.stop)
        self.session = session
        self.bus_env = session.env

    def start_accessible(self, name, path):
        return self.start(name, [path], **self.bus_env)

    def tree(self, program):
        """The program's accessible tree, or None while it has no window there."""
        return self.session.tree(program.pid)

    def wait_tree(self, program, probe, what):
        """Waits until probe(tree) holds; returns the tree."""
        seen = {}

        def ready():
            seen["tree"] = self.tree(program)
            return seen["tree"] if seen["tree"] is not None and probe(seen["tree"]) else None

        return wait_until(ready, START_TIMEOUT, what,
                          lambda: json.dumps(seen.get("tree"), ensure_ascii=False, indent=1)[:20000] + "\n" +
                          self.situation())

    def test_settings_editor_names_every_control_and_ties_fields_to_labels(self):
        self.write_ini("[Pos]\nWidth=300\nTop=50\nLeft=60\n")
        editor = self.start_accessible("dartlaunchopt", self.editor_path)
        tree = self.wait_tree(editor, lambda t: any(w["name"] == EDITOR_CAPTION for w in t["children"]),
                              "the settings dialog in the accessible tree")
        windows = [w for w in tree["children"] if w["name"] == EDITOR_CAPTION]
        self.assertEqual([w["role"] for w in windows], ["dialog"])
        nodes = list(walk(windows[0]))

        fields = {n["name"]: labelled_by(n) for n in nodes if n["role"] == "text"}
        self.assertEqual(fields, {name: [label] if label else [] for name, label in FIELDS.items()})
        buttons = {n["name"] for n in nodes if n["role"] == "push button"}
        self.assertEqual(buttons, BUTTONS)
        self.assertEqual({n["name"] for n in nodes if n["role"] == "check box"}, CHECK_BOXES)
        # Every label names the field it stands for, and nothing but the
        # containers that hold the form (which scrolls on a small screen) is
        # unnamed: a screen reader passes over those.
        for n in nodes:
            if n["role"] not in CONTAINER_ROLES:
                self.assertTrue(n["name"], f"a {n['role']} without a name")
        labels = {n["name"] for n in nodes if n["role"] == "label"}
        self.assertEqual(labels, {label for label in FIELDS.values() if label})
        # The check box rules' disabled controls are told as such.
        disabled = {n["name"] for n in nodes if "enabled" not in n["states"]}
        self.assertEqual(disabled, {"名前で表示", "タイトルバーに表示する名前", "ドロップダウンの行数"})

    def test_integer_error_box_names_the_field_to_correct(self):
        self.write_ini("[Pos]\nWidth=300\nTop=50\nLeft=60\n")
        editor = self.start_accessible("dartlaunchopt", self.editor_path)
        window = self.desktop.wait_window(EDITOR_CAPTION, editor.pid)
        self.desktop.wait_active(window)
        self.click_control(window, EDIT_WIDTH)
        self.desktop.key("ctrl+a")
        self.desktop.type_text("300px")
        self.click_control(window, BUTTON_OK)

        def error_box(tree):
            return [w for w in tree["children"] if w["role"] in ("alert", "dialog") and w["name"] != EDITOR_CAPTION]

        tree = self.wait_tree(editor, error_box, "the error box in the accessible tree")
        box = error_box(tree)[0]
        self.assertEqual(box["description"], "「横幅」の値が整数ではありません")
        texts = [n["name"] for n in walk(box)]
        self.assertIn("'300px' は整数ではありません", texts)
        self.desktop.key("Return")  # OK on the box: the dialog stays
        wait_until(lambda: not error_box(self.tree(editor)), START_TIMEOUT, "the error box to close", self.situation)
        self.assertTrue(editor.running())

    def test_launcher_names_its_field_and_its_list_of_entries(self):
        self.write_ini('[Path]\napp_path="%P"\n[combo]\ncombo_down=1\ndowncount=5\n')
        self.write_dat(["alpha=/a", "beta=/b", "gamma=/c"])
        launcher = self.start_accessible("dartlaunch", self.launcher_path)
        self.launcher_window(launcher)
        tree = self.wait_tree(launcher, lambda t: any(w["name"] == LAUNCHER_CAPTION for w in t["children"]),
                              "the launcher's window in the accessible tree")
        windows = [w for w in tree["children"] if w["name"] == LAUNCHER_CAPTION]
        self.assertEqual([w["role"] for w in windows], ["frame"])
        nodes = list(walk(windows[0]))
        self.assertEqual([n["name"] for n in nodes if n["role"] == "text"], ["起動する項目"])
        lists = [n for n in nodes if n["role"] == "list"]
        self.assertEqual([(n["name"], n["description"]) for n in lists], [("項目の一覧", "3 件")])
        self.assertEqual([item["name"] for item in lists[0]["children"]], ["alpha", "beta", "gamma"])

    def listen(self, program, *kinds):
        """Starts listening for AT-SPI events of `kinds` from `program`; returns
        a queue that receives each event as a dict."""
        listener = subprocess.Popen([PYTHON, "-B", str(HERE / "atspi_events.py"), str(program.pid), *kinds],
                                    env=self.desktop.env(**self.bus_env), stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                    preexec_fn=_end_with_parent)
        self.addCleanup(listener.wait, 5)
        self.addCleanup(end_pid, listener.pid)
        events = queue.Queue()

        def read():
            for line in listener.stdout:
                events.put(line.decode(errors="replace").strip())
            events.put(None)

        threading.Thread(target=read, daemon=True).start()
        line = events.get(timeout=START_TIMEOUT)
        if line != "ready":
            raise AssertionError(f"atspi_events.py did not start listening: {line!r}")
        return events

    def test_launcher_tells_which_entry_its_list_selects(self):
        self.write_ini('[Path]\napp_path="%P"\n[combo]\ncombo_down=1\ndowncount=5\n')
        self.write_dat(["alpha=/a", "beta=/b", "gamma=/c"])
        launcher = self.start_accessible("dartlaunch", self.launcher_path)
        self.launcher_window(launcher)
        self.wait_tree(launcher, lambda t: any(n["role"] == "list" for n in walk(t)),
                       "the launcher's list in the accessible tree")
        events = self.listen(launcher, "object:state-changed:selected")
        # Typing completes the name and moves the list to its entry.
        self.desktop.type_text("b")
        seen = []

        def told():
            try:
                line = events.get(timeout=0.2)
            except queue.Empty:
                return None
            if line is None:
                raise AssertionError("atspi_events.py ended")
            seen.append(json.loads(line))
            return seen[-1] == {"type": "object:state-changed:selected", "detail1": 1,
                                "role": "list item", "name": "beta"}

        wait_until(told, START_TIMEOUT, "the list to tell that it selects beta",
                   lambda: json.dumps(seen, ensure_ascii=False) + "\n" + self.situation())


if __name__ == "__main__":
    unittest.main(verbosity=2)
