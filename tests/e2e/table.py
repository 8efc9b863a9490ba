"""Behaviours written once, run against every front-end.

A table is a list of rows. A row is a function of one argument, the driver:
it sets up the situation (files and their bytes, arguments, folder, keys and
clicks) through the driver and asserts what must be seen. It knows nothing
of how a front-end starts a program, finds its windows or reads what a
started command received; a driver knows nothing of a behaviour.

    @launcher_row(cannot={"win32": "why this row cannot apply there"})
    def escape_closes_without_starting_anything(d):
        d.files(settings=d.settings_text(), entries=ENTRIES)
        d.open_launcher()
        d.key("Escape")
        d.assert_closed()
        d.assert_nothing_started()

A front-end is a driver class (a unittest.TestCase with one desktop per
class); for_front_end() makes its test class with one test per row of each
table it drives, named test_<row>. A row that cannot apply to that front-end
is skipped with the reason the table gives.
"""

import unittest

LAUNCHER_ROWS = []
EDITOR_ROWS = []

# The front-ends that rows name in `cannot` (run_rows.py lists their drivers).
FRONT_ENDS = ("qt", "qt-resident-cold", "qt-resident-warm", "win32")


class Row:
    def __init__(self, function, cannot):
        unknown = set(cannot) - set(FRONT_ENDS)
        if unknown:
            raise ValueError(f"row {function.__name__}: no front-end named {sorted(unknown)}")
        self.name = function.__name__
        self.function = function
        self.cannot = dict(cannot)
        self.doc = (function.__doc__ or "").strip()


def _row(table):
    def decorate(cannot=None):
        def register(function):
            if any(r.name == function.__name__ for r in table):
                raise ValueError(f"two rows named {function.__name__}")
            table.append(Row(function, cannot or {}))
            return function
        return register
    return decorate


launcher_row = _row(LAUNCHER_ROWS)
editor_row = _row(EDITOR_ROWS)


def for_front_end(front_end, driver, tables):
    """A TestCase class: `driver` (a TestCase class) with a test per row of
    each table in `tables`."""
    methods = {}
    for table in tables:
        for row in table:
            methods[f"test_{row.name}"] = _test(front_end, row)
    return type(f"{driver.__name__}Rows", (driver,), methods)


def _test(front_end, row):
    def test(self):
        reason = row.cannot.get(front_end)
        if reason is not None:
            raise unittest.SkipTest(reason)
        self.run_row(row)
    test.__doc__ = row.doc.splitlines()[0] if row.doc else None
    return test
