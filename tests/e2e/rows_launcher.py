"""The launcher's behaviours, one row each (table.py, driver_launcher.py).

Paths are written the POSIX way; under Wine they are on drive Z: (the Unix
root) with backslashes. The entry list has Japanese names whose characters "表" and
"ソ" have 0x5C, the byte of the path separator, as their second byte in
code page 932.
"""

from driver_launcher import pos_lines
from table import launcher_row

ENTRIES = [
    "mail=/srv/mail box/inbox.mbox",
    "memo=/srv/notes/memo.txt",
    "Mailer=/opt/mailer/bin/mailer",
    "メモ帳=/srv/メモ/a b.txt",
    "表計算=/srv/ソフト/表.xls",
]

START_FAILED = "を起動できません。"
MISSING_LIST = "必要なDATファイルが見当たりません。"
SETTINGS_MISSING = "が見当たりません。設定ツールを起動します。"
APP_PATH_MISSING = "INIファイル「app_path」が正しく記入されてません。"

NO_SYMBOLIC_LINKS = "Windows has no symbolic links: a shortcut starts the program by its own path"


def ready(d, entries=ENTRIES, caption="DartLaunch", args=(), **settings):
    """The usual files, the launcher open; returns the settings text."""
    text = d.settings_text(**settings)
    d.files(settings=text, entries=entries)
    d.open_launcher(*args, caption=caption)
    return text


# --- commands ------------------------------------------------------------------

@launcher_row()
def typed_prefix_completes_and_enter_starts_app_path_then_closes_writing_geometry(d):
    """The first name in file order that starts with the typed text, in any
    letter case, completes the field; the next character typed over the
    selected rest keeps it; Enter starts app_path with the value and closes,
    writing the window's place and keeping every other byte."""
    # typed, field after completion, the name's next character, value
    for typed, completed, next_character, value in (("ma", "mail", "i", "/srv/mail box/inbox.mbox"),
                                                    ("MEM", "MEMo", "o", "/srv/notes/memo.txt"),
                                                    ("メ", "メモ帳", "モ", "/srv/メモ/a b.txt")):
        with d.subTest(typed=typed):
            d.next_case()
            text = ready(d)
            d.type_completing(typed, completed)
            d.type(next_character)
            d.wait_field(completed)
            d.key("Return")
            d.assert_started(f'"{value}" --tail')
            d.assert_closed()
            d.assert_settings_written(text)
            d.assert_home_untouched()


@launcher_row()
def typing_over_the_completion_backspace_and_an_unknown_name_start_nothing(d):
    text = ready(d)
    d.type_completing("ma", "mail")
    d.type("x")                        # replaces the selected "il"
    d.wait_field("max")
    d.key("Return")                    # no entry is named max
    d.assert_nothing_started()
    d.assert_active("Enter on an unknown name")
    d.key("BackSpace")
    d.wait_field("ma")                 # Backspace does not complete
    d.key("Return")
    d.assert_nothing_started()
    d.assert_active("Enter on a name's prefix")
    d.type("i")
    d.wait_field("mail")
    d.key("Return")
    d.assert_started('"/srv/mail box/inbox.mbox" --tail')
    d.assert_closed()
    d.assert_settings_written(text)


@launcher_row()
def up_and_down_walk_the_list_into_the_field(d):
    text = ready(d)
    d.type_completing("me", "memo")    # row 1
    d.key("Down")
    d.wait_field("Mailer")             # row 2
    d.key("Down")
    d.wait_field("メモ帳")             # row 3
    d.key("Up", "Up", "Up", "Up")
    d.wait_field("mail")               # row 0, the first
    d.key("Down")
    d.wait_field("memo")
    d.key("Return")
    d.assert_started('"/srv/notes/memo.txt" --tail')
    d.assert_closed()
    d.assert_settings_written(text)


@launcher_row()
def row_clicked_in_the_dropped_down_list_is_the_one_started(d):
    text = ready(d)
    d.type_completing("m", "mail")     # the list's first row
    d.click_list_row(1, rows_shown=5)  # memo
    d.wait_field("memo")
    d.wait_list_up()
    d.assert_active("a click into the list")
    d.key("Return")
    d.assert_started('"/srv/notes/memo.txt" --tail')
    d.assert_closed()
    d.assert_settings_written(text)


@launcher_row()
def shift_enter_starts_shift_app_path_or_falls_back_to_app_path(d):
    # shift_app_path, typed, field, command line after the recorder; %D ends
    # at the last separator, not at a second byte 0x5C
    for shift, typed, completed, arguments in (('{rec} shift "%D"', "ma", "mail", 'shift "/srv/mail box"'),
                                               ('{rec} shift "%D"', "表", "表計算", 'shift "/srv/ソフト"'),
                                               ("", "ma", "mail", '"/srv/mail box/inbox.mbox" --tail')):
        with d.subTest(shift_app_path=shift, typed=typed):
            d.next_case()
            text = ready(d, shift=shift)
            d.type_completing(typed, completed)
            d.key("shift+Return")
            d.assert_started(arguments)
            d.assert_closed()
            d.assert_settings_written(text)


@launcher_row()
def ctrl_d_and_ctrl_i_open_the_entry_list_and_the_settings_with_edit_path(d):
    # key, list dropped down first -> the file handed to Edit_path after one blank
    for key, list_down, name in (("ctrl+d", True, "dartlaunch.dat"), ("ctrl+i", False, "dartlaunch.ini")):
        with d.subTest(key=key):
            d.next_case()
            text = ready(d)
            if list_down:
                d.type_completing("m", "mail")
            d.key(key)
            d.assert_started(f"edit {d.app_dir / name}")
            d.assert_closed()
            d.assert_settings_written(text)


@launcher_row()
def f12_starts_the_settings_editor_beside_the_launcher_and_closes(d):
    text = ready(d)
    d.key("F12")
    d.assert_editor_started()
    d.assert_closed()
    d.assert_settings_written(text)
    d.assert_nothing_started()


@launcher_row()
def programs_in_a_folder_with_blanks_and_0x5c_bytes_find_their_files(d):
    """The programs unpacked into a folder whose name has a blank and "ソ",
    "表" (second byte 0x5C): the files beside them are found, Ctrl+I names
    the settings file, F12 starts the editor there, closing writes there."""
    d.move_programs("ソフト 表")
    for key in ("ctrl+i", "F12"):
        with d.subTest(key=key):
            d.next_case()
            text = ready(d)
            d.key(key)
            if key == "F12":
                d.assert_editor_started()
                d.assert_nothing_started()
            else:
                d.assert_started(f"edit {d.app_dir / 'dartlaunch.ini'}")
            d.assert_closed()
            d.assert_settings_written(text)


@launcher_row()
def relative_entry_list_is_taken_in_the_folder_the_launcher_is_asked_from(d):
    text = d.settings_text(dat="rel.dat")
    d.files(settings=text, more={"rel.dat": ["mail=/beside/the/program"]})
    d.work_file("rel.dat", ["mail=/in/the/current/folder"])
    d.open_launcher()
    d.type_completing("ma", "mail")
    d.key("Return")
    d.assert_started('"/in/the/current/folder" --tail')
    d.assert_closed()


@launcher_row()
def a_million_entries_complete_and_launch(d):
    text = ready(d, entries=[f"n{i:07d}=/data/{i}.txt" for i in range(1_000_000)])
    d.type("n076543")
    d.wait_list_down()
    d.wait_field("n0765430", timeout=20)
    d.type("9")                        # over the selected "0"
    d.wait_field("n0765439", timeout=20)
    d.key("Return")
    d.assert_started('"/data/765439.txt" --tail')
    d.assert_closed()
    d.assert_settings_written(text)


# --- the caption and the list ----------------------------------------------------

@launcher_row()
def caption_shows_the_display_name_then_follows_the_value_typed(d):
    text = ready(d, caption="DartLaunch - *表示名", title=(1, 1, "表示名", 1))
    d.type_completing("メ", "メモ帳")
    d.wait_caption(d.native("/srv/メモ/a b.txt"))
    d.key("Return")
    d.assert_started('"/srv/メモ/a b.txt" --tail')
    d.assert_closed()
    d.assert_settings_written(text)


@launcher_row()
def settings_file_argument_is_beside_the_program_and_named_in_the_caption(d):
    """A settings file named as the argument, from another folder: the file
    beside the program is read and written, dartlaunch.ini is not touched."""
    beside = d.encode("[Path]\napp_path=unused\n")
    work = d.settings_text(app='{rec} "%P"', title=(1, 0, "", 1))
    d.files(settings=beside, entries=ENTRIES, more={"work.ini": work})
    d.open_launcher("work.ini", caption="DartLaunch - *work.ini")
    d.type_completing("me", "memo")
    d.wait_caption(d.native("/srv/notes/memo.txt"))  # the caption follows the value
    d.key("Return")
    d.assert_started('"/srv/notes/memo.txt"')
    d.assert_closed()
    d.assert_settings_written(work, name="work.ini")
    d.assert_file_unchanged(beside)


@launcher_row(cannot={"win32": NO_SYMBOLIC_LINKS})
def started_through_a_link_it_uses_the_files_beside_the_real_program(d):
    link = d.root / "bin" / "dl"
    link.parent.mkdir(exist_ok=True)
    if not link.is_symlink():
        link.symlink_to(d.launcher_path)
    text = d.settings_text()
    d.files(settings=text, entries=ENTRIES)
    d.launch_through(link)
    d.wait_launcher_window()
    d.type_completing("me", "memo")
    d.key("Return")
    d.assert_started('"/srv/notes/memo.txt" --tail')
    d.assert_closed()
    d.assert_settings_written(text)
    d.assertEqual(sorted(p.name for p in link.parent.iterdir()), ["dl"], "files beside the link")


@launcher_row()
def dropped_down_list_shows_downcount_lines_only_with_combo_down(d):
    names = [f"m{i:02d}=/srv/{i}" for i in range(12)]

    def list_height(combo_down, downcount):
        d.next_case()
        ready(d, entries=names, combo=(combo_down, downcount))
        d.type("m")
        height = d.wait_list_down().height
        d.key("Escape")
        d.assert_closed()
        return height

    three, five, eight = list_height(1, 3), list_height(1, 5), list_height(1, 8)
    row = (eight - three) / 5
    d.assertGreaterEqual(row, 10, f"list heights {three}, {five}, {eight} for 3, 5, 8 lines")
    d.assertAlmostEqual(five, three + 2 * row, delta=1)
    # combo_down off: downcount is ignored and the list shows 5 lines.
    d.assertEqual(list_height(0, 12), five)


@launcher_row()
def list_drops_under_the_field_or_above_it_at_the_bottom_of_the_screen(d):
    height = d.desktop.size[1]
    for top, under in ((100, True), (height - 60, False)):
        with d.subTest(top=top):
            d.next_case()
            ready(d, pos=pos_lines(320, top, 150))
            d.type("m")
            popup = d.wait_list_down()
            field = d.field_area()
            d.assertEqual((popup.x, popup.width), (field.x, field.width),
                          f"list {popup} not as wide as the field {field}")
            # Touching the field: Qt lays the list over the field's last row
            # of pixels, its frame, as its own combo boxes do.
            if under:
                d.assertLessEqual(abs(popup.y - field.bottom), 1, f"list {popup} not under the field {field}")
            else:
                d.assertLessEqual(abs(popup.bottom - field.y), 1, f"list {popup} not above the field {field}")
            d.key("Escape")
            d.assert_closed()


@launcher_row()
def drop_button_f4_and_alt_down_open_and_close_the_list_keeping_the_field_focused(d):
    text = ready(d)
    d.click_drop_button()
    d.wait_list_down()
    d.type("me")                       # the field still has the keys
    d.wait_field("memo")
    d.click_drop_button()
    d.wait_list_up()
    for key, down in (("alt+Down", True), ("F4", False), ("F4", True), ("alt+Up", False)):
        d.key(key)
        d.wait_list_down() if down else d.wait_list_up()
    d.assert_active("opening and closing the list")
    d.key("Return")
    d.assert_started('"/srv/notes/memo.txt" --tail')
    d.assert_closed()
    d.assert_settings_written(text)


# --- closing and the window's place ----------------------------------------------

@launcher_row()
def escape_or_the_close_box_closes_without_starting_anything(d):
    # Esc with the list dropped down; the close box with it up
    for how, list_down in (("Escape", True), ("close box", False)):
        with d.subTest(how=how):
            d.next_case()
            text = ready(d)
            if list_down:
                d.type_completing("ma", "mail")
            if how == "Escape":
                d.key("Escape")
            else:
                d.close_box()
            d.assert_closed()
            d.assert_nothing_started()
            d.assert_settings_written(text)


@launcher_row()
def focus_moving_to_another_program_closes_the_launcher(d):
    for list_down in (False, True):
        with d.subTest(list_down=list_down):
            d.next_case()
            text = ready(d)
            if list_down:
                d.type_completing("ma", "mail")
            other = d.click_other_program()
            d.assert_closed()
            d.assert_nothing_started()
            d.assert_settings_written(text)
            d.assertTrue(other.running(), "the other program ended")


@launcher_row(cannot={"win32": "the program started must be a Windows program with a window of its own; "
                                "Wine's own (notepad) opens a box of its own for a file that is not there"})
def started_program_taking_the_focus_ends_the_launcher_cleanly(d):
    """The started window takes the focus while the launcher is closing: a
    second close request, which must end it normally all the same."""
    text = ready(d, app='xmessage -geometry +20+400 "%P"')
    d.type_completing("ma", "mail")
    d.key("Return")
    other = d.desktop.wait_window("xmessage", what="the started xmessage's window")
    d.assert_closed()
    d.assert_settings_written(text)
    d.assertEqual(d.desktop.active_window(), other, d.situation())


@launcher_row()
def window_opens_at_the_stored_place_and_next_time_where_it_closed(d):
    pos = pos_lines(400, 100, 150)
    text = ready(d, pos=pos)
    d.assert_at((400, 100, 150), "at start")
    d.assert_fixed_size()
    d.move_window(420, 260)
    left, top = d.place()
    d.key("Escape")
    d.assert_closed()
    geometry = (400, top, left)
    d.assert_settings_written(text, geometry, pos)
    d.next_case()
    d.open_launcher()
    d.assert_at(geometry, "next start")
    d.key("Escape")
    d.assert_closed()
    d.assert_settings_written(text, geometry, pos)


@launcher_row()
def position_outside_every_screen_is_moved_onto_the_screen(d):
    width, height = d.desktop.size
    pos = pos_lines(320, height + 500, width + 900)
    text = ready(d, pos=pos)
    frame = d.frame()
    d.assertTrue(0 <= frame.x and frame.right <= width and 0 <= frame.y and frame.bottom <= height,
                 f"frame {frame} not on the {width}x{height} screen")
    left, top = d.place()
    d.key("Escape")
    d.assert_closed()
    d.assert_settings_written(text, (320, top, left), pos)


# --- messages ------------------------------------------------------------------------

@launcher_row()
def failed_start_is_reported_until_ok_then_the_launcher_closes(d):
    text = ready(d, app='/missing/nothing "%P"')
    d.type_completing("ma", "mail")
    d.key("Return")
    d.accept_message('/missing/nothing "/srv/mail box/inbox.mbox"' + START_FAILED, starts=True)
    d.assert_closed()
    d.assert_settings_written(text)


@launcher_row()
def start_up_error_is_shown_without_the_window_and_nothing_is_written(d):
    # app_path, an entry list present -> message
    for app, with_entries, message in (('{rec} "%P"', False, MISSING_LIST), ("", True, APP_PATH_MISSING)):
        with d.subTest(message=message):
            d.next_case()
            written = d.files(settings=d.settings_text(app=app), entries=ENTRIES if with_entries else None)
            d.launch()
            d.accept_message(message)
            d.assert_launcher_window_not_shown()
            d.assert_stays_closed()
            d.assert_file_unchanged(written)
            d.assert_nothing_started()


@launcher_row()
def missing_settings_file_is_reported_and_the_settings_editor_started(d):
    """Nothing but the entry list beside the program: the box, then after OK
    the settings editor beside it; nothing is written, no user's folder made."""
    d.files(entries=ENTRIES)
    d.launch()
    d.accept_message(f"{d.app_dir / 'dartlaunch.ini'}{SETTINGS_MISSING}")
    d.assert_launcher_window_not_shown()
    d.assert_stays_closed()
    d.assert_editor_started()
    d.assertIsNone(d.file_bytes("dartlaunch.ini"), "a settings file was written")
    d.assert_nothing_started()
    d.assert_home_untouched()


__all__ = ["ENTRIES"]
