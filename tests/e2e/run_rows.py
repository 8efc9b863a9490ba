"""Runs the tables of behaviours against one front-end:

    python3 -B run_rows.py <front-end>

front-ends (see table.FRONT_ENDS):
  qt                 the Qt programs, each started for one window
  qt-resident-cold   the launcher through dartlaunch-show, which starts the
                     resident launcher for each row
  qt-resident-warm   the launcher through dartlaunch-show, served by a
                     resident launcher prepared beforehand (--resident
                     --prepare); every row runs twice on it, from two folders
                     with two environments
  win32              the Windows programs under Wine

The programs come from the environment, as CTest sets it (e2e_case.py,
wine_case.py). E2E_ROW=<row name> runs that row alone; e.g. in the build
folder:  E2E_ROW=escape_closes_without_starting_anything ctest -R e2e_rows_qt$
"""

import os
import sys
import unittest

import rows_launcher  # noqa: F401  (registers the launcher's rows)
import rows_settings_editor  # noqa: F401  (registers the settings editor's rows)
from table import EDITOR_ROWS, FRONT_ENDS, LAUNCHER_ROWS, for_front_end


def driver_of(front_end):
    """The driver class of `front_end` and the tables it runs."""
    if front_end == "qt":
        from driver_qt import QtDriver
        return QtDriver, (LAUNCHER_ROWS, EDITOR_ROWS)
    if front_end == "qt-resident-cold":
        from driver_resident import ColdResidentDriver
        return ColdResidentDriver, (LAUNCHER_ROWS,)
    if front_end == "qt-resident-warm":
        from driver_resident import WarmResidentDriver
        return WarmResidentDriver, (LAUNCHER_ROWS,)
    if front_end == "win32":
        from driver_win32 import Win32Driver
        return Win32Driver, (LAUNCHER_ROWS, EDITOR_ROWS)
    raise SystemExit(f"no front-end named {front_end!r}; one of: {', '.join(FRONT_ENDS)}")


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    driver, tables = driver_of(sys.argv[1])
    case = for_front_end(sys.argv[1], driver, tables)
    loader = unittest.TestLoader()
    only = os.environ.get("E2E_ROW")
    if only:
        if not hasattr(case, f"test_{only}"):
            raise SystemExit(f"no row named {only!r} for {sys.argv[1]}")
        suite = unittest.TestSuite([case(f"test_{only}")])
    else:
        suite = loader.loadTestsFromTestCase(case)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
