"""Prints the accessible tree of one program, as a screen reader sees it over
AT-SPI, as JSON on standard output; run in the desktop session of the program
(DISPLAY and DBUS_SESSION_BUS_ADDRESS of its session bus):

    python3 atspi_tree.py <pid> [--registered]

Each node: role (AT-SPI's role name: "frame", "dialog", "text", ...), text
(what a text holds; null for what is none), name,
description, states, relations ({"type": "labelled by", "targets": [names]}),
child_count and children (the first CHILD_LIMIT of them). Prints "null"
while the program has no accessible application with a window yet (with
--registered: no accessible application yet).
"""

import json
import sys

import pyatspi

# A list of a million names has a million children; the first few tell enough.
CHILD_LIMIT = 40

RELATIONS = {
    pyatspi.RELATION_LABELLED_BY: "labelled by",
    pyatspi.RELATION_LABEL_FOR: "label for",
    pyatspi.RELATION_DESCRIBED_BY: "described by",
}


def node(accessible, depth=0):
    relations = []
    for relation in accessible.getRelationSet():
        kind = RELATIONS.get(relation.getRelationType())
        if kind is not None:
            relations.append({"type": kind, "targets": [relation.getTarget(i).name
                                                        for i in range(relation.getNTargets())]})
    states = accessible.getState()
    count = accessible.childCount
    children = []
    if depth < 12:
        for i in range(min(count, CHILD_LIMIT)):
            child = accessible.getChildAtIndex(i)
            if child is not None:
                children.append(node(child, depth + 1))
    try:
        text = accessible.queryText()
        content = text.getText(0, text.characterCount)
    except NotImplementedError:
        content = None
    return {
        "role": accessible.getRoleName(),
        "text": content,
        "name": accessible.name,
        "description": accessible.description,
        "states": sorted(pyatspi.stateToString(s) for s in states.getStates()),
        "relations": relations,
        "child_count": count,
        "children": children,
    }


def main():
    pid = int(sys.argv[1])
    # --registered: the application as soon as it is there, windows or not.
    windows_needed = sys.argv[2:] != ["--registered"]
    tree = None
    for application in pyatspi.Registry.getDesktop(0):
        if (application is not None and application.get_process_id() == pid
                and (application.childCount > 0 or not windows_needed)):
            tree = node(application)
            break
    json.dump(tree, sys.stdout, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
