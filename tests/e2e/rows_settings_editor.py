"""The settings editor's behaviours, one row each (table.py).

A row opens the editor beside a settings file that it writes, works the
dialog's controls by their names (driver_editor.CONTROLS) with the mouse and
the keyboard as a user does, and checks what is seen: the dialog's place and
size, its boxes' texts, the keyboard focus, and the settings file byte for
byte in the front-end's code page and line ends (d.encode()). Settings text is
written with "\\n" (the front-end's line ends) unless a row is about CR LF
files, and with POSIX paths (d.native() gives the front-end's form).
"""

import re
import time

from table import editor_row

SETTINGS_FILE = "dartlaunch.ini"

# Every value of the file, each in the form the editor writes it back.
SETTINGS = """[Path]
app_path=/usr/bin/editor "%P"
dat_path=/home/user/list.dat
shift_app_path=
Edit_path=
[title]
title_inifile=0
title_inifile_name=0
title_inifile_namestring=
title_combo_value=1
[Pos]
Width=320
Top=120
Left=220
[combo]
combo_down=0
downcount=5
"""

# A file as a person may have written it: CR LF line ends, a comment, a
# section in other letter case, and Japanese values, among them characters
# whose second byte in code page 932 is 0x5C ("ソ", "表"), the byte of the
# Windows path separator.
HAND_WRITTEN = ("; 手で書いた設定\r\n"
                "[PATH]\r\n"
                "app_path=/ツール/エディタ.exe \"%P\"\r\n"
                "dat_path=/ソフト/表.dat\r\n"
                "shift_app_path=\r\n"
                "Edit_path=\r\n"
                "[title]\r\n"
                "title_inifile=0\r\n"
                "title_inifile_name=0\r\n"
                "title_inifile_namestring=表示名\r\n"
                "title_combo_value=1\r\n"
                "[Pos]\r\n"
                "Width=320\r\n"
                "Top=120\r\n"
                "Left=220\r\n"
                "[combo]\r\n"
                "combo_down=0\r\n"
                "downcount=5\r\n")

NOT_AN_INTEGER = "'{}' は整数ではありません"
BOX_CAPTION = "dartlaunchopt"

# The controls that take the focus, in the dialog's Tab order, with SETTINGS
# loaded: its title_inifile=0 and title_inifile_name=0 leave the
# title_inifile_name box and the display name field disabled, so Tab passes
# them by.
TAB_STOPS = ("settings file", "settings file ...", "dat_path", "dat_path ...", "width", "app_path",
             "app_path ...", "shift_app_path", "shift_app_path ...", "Edit_path", "Edit_path ...",
             "title_inifile", "title_combo_value", "OK", "Cancel", "combo_down", "downcount")

# Time for the editor to end, where a key it must ignore wrongly ends it.
WOULD_END = 0.5


def write_settings(d, text):
    """Writes `text` (its paths made native) as the settings file; returns
    the text written, for with_values()."""
    text = d.native(text)
    d.files(settings=text)
    return text


def with_values(text, **values):
    """`text` with the value of each key of `values` replaced, line ends kept."""
    for key, value in values.items():
        text, found = re.subn(rf"^{re.escape(key)}=[^\r\n]*", lambda _: f"{key}={value}", text, flags=re.M)
        assert found == 1, f"no single line of {key} in the settings text"
    return text


def assert_file(d, text, what):
    d.assertEqual(d.file_bytes(SETTINGS_FILE), d.encode(text),
                  f"the settings file after {what} (expected: {text!r})\n{d.situation()}")


def assert_ends(d, how):
    status = d.editor_exit_status()
    d.assertEqual(status, 0, f"the editor's exit status after {how}\n{d.situation()}")


@editor_row()
def dialog_opens_at_the_stored_place_with_its_fixed_size(d):
    """The dialog opens with its caption, its frame at the stored Left and
    Top, its client area at the designed size, and the window manager offers
    neither to resize nor to maximise it."""
    for left, top in ((220, 120), (40, 300)):
        with d.subTest(left=left, top=top):
            d.next_case()
            text = write_settings(d, with_values(SETTINGS, Left=left, Top=top))
            d.open_editor()
            d.assertEqual(d.dialog_caption(), "DartLaunchOpt")
            d.assertEqual(d.dialog_place(), (left, top), f"the dialog's frame\n{d.situation()}")
            d.assertEqual(d.dialog_client_size(), (328, 446), "the dialog's client area")
            d.assertFalse(d.dialog_resizable(), "the window manager lets the user resize or maximise the dialog")
            d.click_on("Cancel")
            assert_ends(d, "Cancel")
            assert_file(d, text, "Cancel")


@editor_row()
def width_in_hexadecimal_is_written_as_decimal_on_ok(d):
    """A width typed as "$12C" is written as Width=300 on OK; Top and Left,
    which the editor never writes, keep their lines as they were (in forms
    that a write would change), and every other value keeps its value."""
    text = write_settings(d, with_values(SETTINGS, Top="0x78", Left="$DC"))
    d.open_editor(typing="$12C")
    d.set_field("width", "$12C")
    d.click_on("OK")
    assert_ends(d, "OK")
    assert_file(d, with_values(text, Width=300), "OK")


@editor_row()
def integer_field_with_letters_shows_the_error_and_writes_nothing(d):
    """OK with letters in an integer field shows the error box naming the
    text and writes nothing; once the box is closed the dialog stays, and a
    later Cancel leaves the file byte for byte."""
    for field, typed in (("width", "300px"), ("downcount", "abc")):
        with d.subTest(field=field):
            d.next_case()
            text = write_settings(d, SETTINGS)
            d.open_editor(typing=typed)
            d.set_field(field, typed)
            d.click_on("OK")
            box = d.wait_box()
            d.assertEqual(box.title, BOX_CAPTION, d.situation())
            d.assertIn(NOT_AN_INTEGER.format(typed), box.texts, d.situation())
            assert_file(d, text, "a refused OK")
            d.dismiss_box(box, "Return")
            d.assertTrue(d.editor_running(), "the editor ended with the error box\n" + d.situation())
            d.click_on("Cancel")
            assert_ends(d, "Cancel after the error")
            assert_file(d, text, "Cancel after the error")


@editor_row()
def enter_and_escape_neither_save_nor_close(d):
    """Enter and Esc in an edited field mean nothing to the dialog: it stays,
    without a box, and the file is not written."""
    text = write_settings(d, SETTINGS)
    d.open_editor(typing="640")
    d.set_field("width", "640")
    d.key("Return", "Escape")
    time.sleep(WOULD_END)
    d.assertTrue(d.editor_running(), "the dialog closed\n" + d.situation())
    d.assertEqual(d.editor_windows(), [d.editor_dialog], d.situation())
    assert_file(d, text, "Enter and Esc")
    d.click_on("Cancel")
    assert_ends(d, "Cancel")
    assert_file(d, text, "Cancel")


@editor_row()
def cancel_or_close_box_after_editing_leave_the_file_byte_for_byte(d):
    """Cancel, and the close box, after fields were edited end the editor
    without writing: the file stays byte for byte."""
    for how in ("Cancel", "close box"):
        with d.subTest(how=how):
            d.next_case()
            text = write_settings(d, SETTINGS)
            other_app = d.native("/bin/other %P")
            d.open_editor(typing="640" + other_app)
            d.set_field("width", "640")
            d.set_field("app_path", other_app)
            if how == "Cancel":
                d.click_on("Cancel")
            else:
                d.close_by_close_box()
            assert_ends(d, how)
            assert_file(d, text, how)


@editor_row()
def typed_values_are_written_in_the_code_page_on_ok(d):
    """Values typed into the fields, Japanese included, are written on OK in
    the front-end's code page, each in its line; nothing else changes."""
    # Few characters outside the keyboard map, and those of the launcher's
    # rows: a desktop has only a few free keys whose characters reach a
    # program under Wine (desktop.map_characters). "表" has 0x5C, the byte
    # of the Windows path separator, as its second byte in code page 932.
    shift_app = d.native('/メモ/表示.exe "%D"')
    display_name = "表示メモ"
    # The display name field takes input with both of its boxes checked.
    text = write_settings(d, with_values(SETTINGS, title_inifile=1, title_inifile_name=1))
    d.open_editor(typing=shift_app + display_name)
    d.set_field("shift_app_path", shift_app)
    d.set_field("title_inifile_namestring", display_name)
    d.set_field("downcount", "12")
    d.click_on("OK")
    assert_ends(d, "OK")
    assert_file(d, with_values(text, shift_app_path=shift_app, title_inifile_namestring=display_name,
                               downcount=12), "OK")


@editor_row()
def hand_written_file_keeps_every_byte_not_changed(d):
    """OK on a file with CR LF line ends, a comment, a section name in other
    letter case and Japanese values changes the edited value's bytes alone;
    the Japanese values that went through the dialog's fields and back keep
    their bytes."""
    text = write_settings(d, HAND_WRITTEN)
    d.open_editor(typing="640")
    d.set_field("width", "640")
    d.click_on("OK")
    assert_ends(d, "OK")
    assert_file(d, with_values(text, Width=640), "OK")


@editor_row()
def focus_starts_on_the_settings_file_field_and_tab_follows_the_tab_order(d):
    """The keyboard focus starts on the settings file field; Tab takes it
    through the enabled controls in the designed order and round to the
    first again, Shift+Tab from the first to the last. Each field reached
    takes typed text in place of its own (Tab selects it)."""
    text = write_settings(d, SETTINGS)
    d.open_editor()
    # At each stop the number of Tab presses so far plus 100 is typed: a
    # field takes it, the buttons and boxes ignore it, and the settings file
    # field is read-only.
    for presses, name in enumerate(TAB_STOPS):
        if presses:
            d.key("Tab")
        d.wait_focus(name, f"{name} to have the focus after {presses} Tab presses")
        d.type_text(str(100 + presses))
    d.key("Tab")
    d.wait_focus(TAB_STOPS[0], "the settings file field to have the focus after the last stop")
    d.key("shift+Tab")
    d.wait_focus(TAB_STOPS[-1], "the last stop to have the focus after Shift+Tab from the first")
    d.click_on("OK")
    assert_ends(d, "OK")
    assert_file(d, with_values(text, dat_path=102, Width=104, app_path=105, shift_app_path=107, Edit_path=109,
                               downcount=116), "typing at each stop and OK")


@editor_row()
def focus_comes_back_to_the_control_that_opened_a_box_of_the_dialog(d):
    """After the integer error's box, and after a cancelled Open dialog,
    the focus is back on the button that opened it: Space on it opens the
    box again, and the focus comes back once more."""
    for what, opener, field, dismiss in (("the integer error box", "OK", "width", "Return"),
                                         ("a cancelled Open dialog", "app_path ...", None, "Escape")):
        with d.subTest(box=what):
            d.next_case()
            text = write_settings(d, SETTINGS)
            d.open_editor(typing="abc")
            if field:
                d.set_field(field, "abc")
            d.click_on(opener)
            for opened_by in ("a click", "Space"):
                box = d.wait_box()
                d.dismiss_box(box, dismiss)
                d.wait_focus(opener, f"{opener} to have the focus after {what} opened by {opened_by}")
                if opened_by == "a click":
                    d.key("space")
            d.click_on("Cancel")
            assert_ends(d, f"Cancel after {what}")
            assert_file(d, text, f"Cancel after {what}")


@editor_row()
def focus_comes_back_after_another_program_was_active(d):
    """After another program's window was active, the focus is back on the
    field that had it, whether the dialog comes back by Alt+Tab or by a
    click on its title bar; typing goes into that field."""
    text = write_settings(d, SETTINGS)
    d.start_other_program()
    d.open_editor(typing="back")
    d.key(*["Tab"] * 7)
    d.wait_focus("shift_app_path", "the shift_app_path field to have the focus after 7 Tab presses")
    for back_by in ("alt+Tab", "title bar"):
        with d.subTest(back_by=back_by):
            d.activate_other_program()
            d.return_to_dialog(back_by)
            d.wait_focus("shift_app_path", f"the shift_app_path field to have the focus back by {back_by}")
    d.key("ctrl+a")
    d.type_text("back")
    d.click_on("OK")
    assert_ends(d, "OK")
    assert_file(d, with_values(text, shift_app_path="back"), "typing after the way back and OK")
    d.assertTrue(d.other_program_running(), "the other program ended")
