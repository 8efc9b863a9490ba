"""Prints the AT-SPI events of one program that a screen reader listens for,
as JSON lines on standard output, until it is ended; run in the desktop
session of the program (DISPLAY and DBUS_SESSION_BUS_ADDRESS of its session
bus):

    python3 atspi_events.py <pid> <event type>...

e.g. object:state-changed:selected. First prints the line "ready", once
listening (and once the program has answered a question since, so that it
knows of the listener). Each event: type, detail1, and the role and name of
its source.
"""

import json
import sys

import pyatspi
from gi.repository import GLib


def main():
    pid = int(sys.argv[1])
    kinds = sys.argv[2:]

    def on_event(event):
        source = event.source
        try:
            if source is None or source.get_process_id() != pid:
                return
            line = {"type": event.type, "detail1": event.detail1,
                    "role": source.getRoleName(), "name": source.name}
        except Exception as error:  # the source went meanwhile
            line = {"type": event.type, "error": str(error)}
        print(json.dumps(line, ensure_ascii=False), flush=True)

    pyatspi.Registry.registerEventListener(on_event, *kinds)

    def announce():
        # A question to the program: it has read the registry's news of this
        # listener before it answers.
        for application in pyatspi.Registry.getDesktop(0):
            if application is not None and application.get_process_id() == pid:
                application.childCount
        print("ready", flush=True)
        return False

    GLib.idle_add(announce)
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
