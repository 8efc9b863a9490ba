"""The settings editor's behaviours, one row each (table.py)."""

from table import editor_row  # noqa: F401
