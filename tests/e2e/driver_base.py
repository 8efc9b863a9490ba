"""What every driver of the tables (table.py) offers its rows, whatever the
front-end: the files beside the programs, in the front-end's code page and
line ends, and paths in the system's own form.

Rows write paths the POSIX way ("/srv/mail box/inbox.mbox"); native() gives
them in the front-end's form (under Wine "Z:\\srv\\mail box\\inbox.mbox"),
and the drivers apply it to entry values and expected command lines
themselves. Rows write settings text with "\\n" line ends; encode() gives it
the front-end's own (CR LF for Windows) unless the text has "\\r\\n" of its
own, which it keeps.
"""

import re

# Files that a driver puts beside the programs and that rows never write.
DATA_SUFFIXES = (".ini", ".dat", ".txt")


class RowDriver:
    """A mixin of a DesktopTestCase: setUp has made the test's folders
    (app_dir beside the programs, work_dir to start them in, root)."""
    front_end = None
    code_page = "utf-8"
    line_end = "\n"

    def run_row(self, row):
        row.function(self)

    # --- text ---------------------------------------------------------------

    def native(self, text):
        """`text` with its POSIX paths in the front-end's form."""
        return text

    def encode(self, text):
        """A file's bytes for `text` (bytes are kept as they are)."""
        if isinstance(text, bytes):
            return text
        if "\r" not in text:
            text = text.replace("\n", self.line_end)
        return text.encode(self.code_page)

    def decode(self, data):
        return data.decode(self.code_page, errors="replace")

    # --- files beside the programs -------------------------------------------

    def files(self, settings=None, entries=None, more=None):
        """Makes the program folder hold exactly these files (besides the
        programs): `settings` as dartlaunch.ini, `entries` (lines "name=value",
        the values' paths made native) as dartlaunch.dat, and each file of
        `more` (name -> text, or a list of entry lines). Returns the settings
        file's bytes."""
        for path in self.app_dir.iterdir():
            if path.is_file() and path.suffix.lower() in DATA_SUFFIXES:
                path.unlink()
        written = None
        if settings is not None:
            written = self.encode(settings)
            self.ini_path.write_bytes(written)
        if entries is not None:
            self.dat_path.write_bytes(self.entry_bytes(entries))
        for name, content in (more or {}).items():
            path = self.app_dir / name
            path.write_bytes(self.entry_bytes(content) if isinstance(content, list) else self.encode(content))
        return written

    def entry_bytes(self, lines):
        return self.encode("".join(self.native_entry(line) + "\n" for line in lines))

    def native_entry(self, line):
        name, sep, value = line.partition("=")
        return name + sep + self.native(value)

    def file_bytes(self, name):
        """The bytes of the file `name` beside the programs, None when there is none."""
        try:
            return (self.app_dir / name).read_bytes()
        except FileNotFoundError:
            return None


def windows_form(text):
    """POSIX paths in `text` (each starting at "/" at the start, after a
    blank, a quote or "=") as Wine shows them: on drive Z:, its root the Unix
    root, with backslashes."""
    return re.sub(r'(^|[ "=])/', r"\1Z:/", text).replace("/", "\\")
