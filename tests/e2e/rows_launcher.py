"""The launcher's behaviours, one row each (table.py)."""

from table import launcher_row  # noqa: F401
