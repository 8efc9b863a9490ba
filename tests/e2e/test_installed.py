"""Where the programs keep their files, on the real X desktop, run by users of
their own (HOME and XDG_CONFIG_HOME point at fresh folders): as `cmake
--install` puts them (into a DESTDIR), where each user's files live in the
user's folder, and as copied into a folder of their own, where everything
stays beside them and the user's folders stay empty. `xdg-open` on PATH is
the argv recorder, so the seeded templates are started for real and recorded.

Needs DARTLAUNCH_BUILD_DIR (the configured and built tree to install from)
besides the variables of e2e_case."""

import os
import re
import shutil
import stat
import subprocess
import tempfile
import unittest
from pathlib import Path

from desktop import temporary_dirs
from e2e_case import EDITOR_CAPTION, DesktopTestCase, parse_ini, wait_until

BUTTON_OK = (48, 408, 75, 25)   # the settings editor's OK, in its client area
EDIT_WIDTH = (96, 64, 81, 20)   # its Width field
SETTINGS_MISSING = "が見当たりません。設定ツールを起動します。"


def listing(root):
    """Every path below `root`, relative, sorted."""
    return sorted(str(p.relative_to(root)) for p in Path(root).rglob("*"))


class InstalledTest(DesktopTestCase):

    @classmethod
    def setUpClass(cls):
        build_dir = os.environ.get("DARTLAUNCH_BUILD_DIR")
        if not build_dir:
            raise unittest.SkipTest("DARTLAUNCH_BUILD_DIR is not set")
        super().setUpClass()
        cls.dest = Path(tempfile.mkdtemp(prefix="dartlaunch-e2e-install-"))
        temporary_dirs.add(cls.dest)
        cls.addClassCleanup(shutil.rmtree, cls.dest, True)
        # Staged as a package does (DESTDIR), and straight into a prefix of
        # its own: <dest>/usr and <dest>/prefix/usr.
        for argv, env in ((["--prefix", "/usr"], {"DESTDIR": str(cls.dest)}),
                          (["--prefix", str(cls.dest / "prefix" / "usr")], {})):
            done = subprocess.run(["cmake", "--install", build_dir, *argv], env={**os.environ, **env},
                                  capture_output=True, text=True)
            if done.returncode != 0:
                raise AssertionError(f"cmake --install failed ({done.returncode}):\n{done.stdout}{done.stderr}")
        cls.bin = cls.dest / "usr" / "bin"
        cls.prefix_bin = cls.dest / "prefix" / "usr" / "bin"
        cls.installed = listing(cls.dest)

    def setUp(self):
        super().setUp()
        self.fake_bin = self.root / "fakebin"
        self.fake_bin.mkdir()
        (self.fake_bin / "xdg-open").symlink_to(self.recorder_exe)
        self.users = []

    def new_user(self, name, folders=("Desktop", "Documents")):
        home = self.root / name
        for folder in folders:
            (home / folder).mkdir(parents=True)
        self.users.append(home)
        return home

    def start_installed(self, program, home, config_home=None, *args, folder=None, **env):
        """Starts bin/`program` (or `folder`/`program`) as the user of `home`;
        XDG_CONFIG_HOME unset unless `config_home` is given."""
        return self.start(f"{program}-{len(self.programs)}", [(folder or self.bin) / program, *args], HOME=home,
                          XDG_CONFIG_HOME=config_home, PATH=f"{self.fake_bin}:{os.environ['PATH']}", **env)

    def empty_user(self):
        """A new user's HOME and XDG_CONFIG_HOME, both empty folders."""
        home = self.new_user(f"home-{len(self.users)}", folders=())
        home.mkdir()
        config_home = self.root / f"xdg-{len(self.users)}"
        config_home.mkdir()
        return home, config_home

    def assert_still_empty(self, *folders):
        for folder in folders:
            self.assertEqual(listing(folder), [], f"written into {folder}\n{self.situation()}")

    def program_folder(self, installed):
        """Where the programs are: the installation's bin, or the test's copy."""
        return self.bin if installed else self.app_dir

    def user_and_files(self, installed):
        """A new user (empty HOME and XDG_CONFIG_HOME), where the programs are,
        and the folder of their files, the user's folder when installed and
        else beside the programs, holding an entry list with "notes"."""
        home, config_home = self.empty_user()
        folder = self.program_folder(installed)
        files = config_home / "dartlaunch" if installed else folder
        files.mkdir(exist_ok=True)
        self.write_dat(["notes=/srv/notes.txt"], files / "dartlaunch.dat")
        return home, config_home, folder, files

    def click_ok(self, editor_window):
        self.desktop.wait_active(editor_window)
        client = self.desktop.geometry(editor_window)
        left, top, width, height = BUTTON_OK
        self.desktop.click(client.x + left + width // 2, client.y + top + height // 2)

    def situation(self):
        parts = [super().situation()]
        for home in self.users:
            for path in sorted(home.rglob("*.ini")) + sorted(home.rglob("*.dat")):
                parts.append(f"--- {path} ---\n{path.read_text(errors='replace')}")
        return "\n".join(parts)

    def settings_files(self):
        """Every settings file and entry list in the test's folders."""
        return {p for pattern in ("*.ini", "*.dat") for p in self.root.rglob(pattern)}

    def move_window(self, window, x, y):
        before = self.desktop.frame_geometry(window)
        self.desktop.xdotool("windowmove", "--sync", window, x, y)
        return wait_until(lambda: (lambda g: g if (g.x, g.y) != (before.x, before.y) else None)(
            self.desktop.frame_geometry(window)), 5, "the window to move", self.situation)

    # --- tests ------------------------------------------------------------

    def test_first_start_makes_and_fills_the_users_folder_and_enter_opens_an_entry(self):
        for xdg_set, folder in ((True, self.bin), (False, self.bin), (True, self.prefix_bin)):
            with self.subTest(XDG_CONFIG_HOME="set" if xdg_set else "unset", programs=str(folder)):
                self.next_case()
                home = self.new_user(f"home-{len(self.users)}")
                config_home = self.root / f"xdg-{len(self.users)}" if xdg_set else None
                user_dir = (config_home or home / ".config") / "dartlaunch"

                before = self.settings_files()
                launcher = self.start_installed("dartlaunch", home, config_home, folder=folder)
                window = self.launcher_window(launcher)
                self.assertEqual(stat.S_IMODE(user_dir.stat().st_mode), 0o700, self.situation())
                self.assertEqual(sorted(p.name for p in user_dir.iterdir()), ["dartlaunch.dat", "dartlaunch.ini"])
                self.assertEqual((user_dir / "dartlaunch.dat").read_text().splitlines(),
                                 [f"home={home}", f"desktop={home}/Desktop", f"documents={home}/Documents"])
                self.assertEqual(parse_ini((user_dir / "dartlaunch.ini").read_bytes())["path"]["app_path"],
                                 'xdg-open "%P"')

                moved = self.move_window(window, 420, 260)
                self.desktop.type_text("doc")
                self.desktop.key("Return")
                record = self.wait_record()
                self.assertEqual(record["arg"], ["xdg-open", f"{home}/Documents"], self.situation())
                self.assert_exits(launcher)

                pos = parse_ini((user_dir / "dartlaunch.ini").read_bytes())["pos"]
                self.assertEqual((pos["width"], pos["top"], pos["left"]),
                                 (str(moved.width), str(moved.y), str(moved.x)), self.situation())
                self.assertEqual(self.settings_files() - before,
                                 {user_dir / "dartlaunch.ini", user_dir / "dartlaunch.dat"}, "files made")
                self.assertEqual(listing(self.dest), self.installed, "the installation changed")

    def test_each_user_gets_a_folder_of_their_own_and_f12_edits_it(self):
        first, second = self.new_user("alice"), self.new_user("bob", folders=("Downloads",))
        launcher = self.start_installed("dartlaunch", first)
        self.launcher_window(launcher)
        self.desktop.key("Escape")
        self.assert_exits(launcher)
        first_dir = first / ".config" / "dartlaunch"
        first_files = {p.name: p.read_bytes() for p in first_dir.iterdir()}

        launcher = self.start_installed("dartlaunch", second)
        self.launcher_window(launcher)
        second_dir = second / ".config" / "dartlaunch"
        self.assertEqual((second_dir / "dartlaunch.dat").read_text().splitlines(),
                         [f"home={second}", f"downloads={second}/Downloads"])

        # F12 starts the installed settings editor, which edits the same
        # user's file.
        self.desktop.key("F12")
        editor_window = self.desktop.wait_window(EDITOR_CAPTION, what="the settings editor's window")
        self.assert_exits(launcher)
        editor_pid = self.desktop.pid_of(editor_window)
        self.assertEqual(os.readlink(f"/proc/{editor_pid}/exe"), str(self.bin / "dartlaunchopt"))
        self.desktop.wait_active(editor_window)
        client = self.desktop.geometry(editor_window)
        for (left, top, width, height), then in ((EDIT_WIDTH, "333"), (BUTTON_OK, None)):
            self.desktop.click(client.x + left + width // 2, client.y + top + height // 2)
            if then is not None:
                self.desktop.key("ctrl+a")
                self.desktop.type_text(then)
        wait_until(lambda: parse_ini((second_dir / "dartlaunch.ini").read_bytes())["pos"]["width"] == "333",
                   10, "OK to write Width into the second user's folder", self.situation)

        self.assertEqual({p.name: p.read_bytes() for p in first_dir.iterdir()}, first_files,
                         "the first user's folder changed")
        self.assertEqual(listing(self.dest), self.installed, "the installation changed")

    def test_a_settings_file_beside_the_installed_program_keeps_it_portable(self):
        home = self.new_user("carol")
        beside_ini, beside_dat = self.bin / "dartlaunch.ini", self.bin / "dartlaunch.dat"
        self.addCleanup(beside_ini.unlink, missing_ok=True)
        self.addCleanup(beside_dat.unlink, missing_ok=True)
        self.write_ini(f'[Path]\napp_path={self.recorder_exe} "%P"\n[Pos]\nWidth=300\nTop=0x64\nLeft=0x96\n',
                       beside_ini)
        self.write_dat(["notes=/srv/notes.txt"], beside_dat)

        launcher = self.start_installed("dartlaunch", home, self.root / "xdg")
        window = self.launcher_window(launcher)
        moved = self.move_window(window, 300, 200)
        self.desktop.type_text("no")
        self.desktop.key("Return")
        self.assertEqual(self.wait_record()["arg"], [str(self.recorder_exe), "/srv/notes.txt"])
        self.assert_exits(launcher)
        pos = parse_ini(beside_ini.read_bytes())["pos"]
        self.assertEqual((pos["width"], pos["top"], pos["left"]), (str(moved.width), str(moved.y), str(moved.x)))
        self.assertFalse((self.root / "xdg").exists(), "a user's folder was made")
        self.assertFalse((home / ".config").exists(), "a user's folder was made")

    def test_a_settings_file_argument_is_taken_in_the_users_folder_or_beside_a_copied_program(self):
        work_ini = (f'[Path]\napp_path={self.recorder_exe} "%P"\n'
                    "[title]\ntitle_inifile=1\ntitle_inifile_name=0\n")
        for installed in (False, True):
            with self.subTest(installed=installed):
                self.next_case()
                home, config_home, folder, files = self.user_and_files(installed)
                self.write_ini(work_ini, files / "work.ini")
                if installed:
                    # Beside an installed program, without its own dartlaunch.ini,
                    # a work.ini is not the one meant.
                    decoy = self.bin / "work.ini"
                    self.addCleanup(decoy.unlink, missing_ok=True)
                    self.write_ini("[Path]\napp_path=nothing\n", decoy)

                launcher = self.start_installed("dartlaunch", home, config_home, "work.ini", folder=folder)
                self.launcher_window(launcher, caption="DartLaunch - *work.ini")
                self.desktop.type_text("no")
                self.desktop.key("Return")
                self.assertEqual(self.wait_record()["arg"], [str(self.recorder_exe), "/srv/notes.txt"])
                self.assert_exits(launcher)
                self.assertEqual(parse_ini((files / "work.ini").read_bytes())["title"]["title_inifile"], "1")
                self.assertIn("width", parse_ini((files / "work.ini").read_bytes())["pos"], "closing wrote Pos")
                if installed:
                    self.assertEqual(listing(config_home), ["dartlaunch", "dartlaunch/dartlaunch.dat",
                                                            "dartlaunch/work.ini"])
                    self.assertEqual(listing(home), [])
                else:
                    self.assert_still_empty(home, config_home)
                    self.assertEqual(sorted(p.name for p in folder.iterdir()),
                                     ["dartlaunch", "dartlaunch.dat", "dartlaunchopt", "work.ini"])

    def test_a_missing_settings_file_is_named_and_the_settings_editor_from_beside_the_launcher_makes_it(self):
        # Copied: the settings file beside the program is missing; OK writes the
        # defaults there. Installed: it was deleted from an existing user's
        # folder; the settings editor shows a new user's values, so OK makes a
        # file the launcher works with, and the entry list stays as it was.
        for installed in (False, True):
            with self.subTest(installed=installed):
                self.next_case()
                home, config_home, folder, files = self.user_and_files(installed)
                entry_list = (files / "dartlaunch.dat").read_bytes()
                messages = self.root / f"messages-{installed}.txt"

                launcher = self.start_installed("dartlaunch", home, config_home, folder=folder,
                                                DARTLAUNCH_MESSAGE_LOG=messages)
                self.assert_exits(launcher)
                self.assertEqual(messages.read_text(), f"{files}/dartlaunch.ini{SETTINGS_MISSING}\n")
                editor_window = self.desktop.wait_window(EDITOR_CAPTION, what="the settings editor's window")
                editor_pid = self.desktop.pid_of(editor_window)
                self.assertEqual(os.readlink(f"/proc/{editor_pid}/exe"), str(folder / "dartlaunchopt"))
                self.click_ok(editor_window)
                wait_until(lambda: (files / "dartlaunch.ini").exists() and not self.desktop.windows_of(editor_pid),
                           10, "OK to write the settings file and end", self.situation)

                written = parse_ini((files / "dartlaunch.ini").read_bytes())
                self.assertEqual((files / "dartlaunch.dat").read_bytes(), entry_list, "the entry list changed")
                if not installed:
                    self.assertEqual((written["path"]["app_path"], written["pos"]["width"]), ("", "200"))
                    self.assert_still_empty(home, config_home)
                    continue
                self.assertEqual((written["path"]["app_path"], written["path"]["shift_app_path"],
                                  written["pos"]["width"], written["combo"]["downcount"]),
                                 ('xdg-open "%P"', 'xdg-open "%D"', "320", "8"))
                self.assertEqual(listing(home), [])
                # The file OK made works.
                launcher = self.start_installed("dartlaunch", home, config_home)
                self.launcher_window(launcher)
                self.desktop.type_text("no")
                self.desktop.key("Return")
                self.assertEqual(self.wait_record()["arg"], ["xdg-open", "/srv/notes.txt"], self.situation())
                self.assert_exits(launcher)

    def test_the_settings_editor_of_a_copied_folder_writes_beside_itself(self):
        home, config_home = self.empty_user()
        editor = self.start_installed("dartlaunchopt", home, config_home, folder=self.app_dir)
        window = self.desktop.wait_window(EDITOR_CAPTION, editor.pid)
        self.desktop.wait_active(window)
        client = self.desktop.geometry(window)
        left, top, width, height = EDIT_WIDTH
        self.desktop.click(client.x + left + width // 2, client.y + top + height // 2)
        self.desktop.key("ctrl+a")
        self.desktop.type_text("333")
        self.click_ok(window)
        self.assert_exits(editor)
        self.assertEqual(parse_ini(self.ini_path.read_bytes())["pos"]["width"], "333")
        self.assert_still_empty(home, config_home)

    def test_help_and_version_print_without_a_window(self):
        # No display at all: a program that made its window would fail (and
        # dartlaunch-show, finding no resident launcher, would start one).
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(QT_QPA_PLATFORM="xcb", HOME=str(self.root), XDG_CONFIG_HOME=str(self.config_home))
        for program in ("dartlaunch", "dartlaunchopt", "dartlaunch-show"):
            for option, expected in (("--help", rf"Usage: {program} \[SETTINGS-FILE\]\n(.*\n)+"),
                                     ("--version", rf"{program} \d+\.\d+\.\d+\n")):
                with self.subTest(program=program, option=option):
                    done = subprocess.run([self.bin / program, option], env=env, capture_output=True,
                                          text=True, timeout=10)
                    self.assertEqual((done.returncode, done.stderr), (0, ""))
                    self.assertRegex(done.stdout, re.compile(expected + r"\Z"))
        self.assertFalse(self.config_home.exists(), "--help or --version made a user's folder")


if __name__ == "__main__":
    unittest.main(verbosity=2)
