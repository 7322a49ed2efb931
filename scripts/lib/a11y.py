#!/usr/bin/python3
"""What a screen reader sees of Telvora, read over the AT-SPI accessibility bus.

    a11y.py tree [ROLE]    prints Telvora's showing windows (or those of the role: frame, dialog,
                           alert) as a tree: role, name, description, states, relations, actions
                           and values
    a11y.py events         prints Telvora's name, description and state changes as they come,
                           until it is ended (SIGTERM or SIGINT)
    a11y.py has ROLE       exits 0 when Telvora shows a window of the role
"""
import signal
import sys
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The bindings mark the action name getter deprecated for a C function they cannot expose under its name.
warnings.simplefilter("ignore", DeprecationWarning)

APP = "Telvora"
# States every visible control has; printing them on each line would hide the ones that matter.
COMMON_STATES = {"enabled", "sensitive", "visible", "showing"}


def telvora():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == APP:
            return app
    return None


def quoted(text):
    return '"' + (text or "").replace("\n", "\\n") + '"'


def states(acc):
    names = [Atspi.StateType(s).value_nick for s in acc.get_state_set().get_states()]
    return sorted(n for n in names if n not in COMMON_STATES)


def relations(acc):
    found = []
    for relation in acc.get_relation_set() or []:
        kind = relation.get_relation_type().value_nick
        for i in range(relation.get_n_targets()):
            target = relation.get_target(i)
            found.append(f"{kind} {quoted(target.get_name())}")
    return found


def actions(acc):
    if "Action" not in acc.get_interfaces():
        return []
    return [Atspi.Action.get_action_name(acc, i) for i in range(Atspi.Action.get_n_actions(acc))]


def value(acc):
    if "Value" not in acc.get_interfaces():
        return None
    current = Atspi.Value.get_current_value(acc)
    return f"{current:g} of {Atspi.Value.get_minimum_value(acc):g}..{Atspi.Value.get_maximum_value(acc):g}"


def describe(acc):
    parts = [acc.get_role_name(), quoted(acc.get_name())]
    description = acc.get_description()
    if description:
        parts.append("description " + quoted(description))
    shown = states(acc)
    if shown:
        parts.append("[" + ", ".join(shown) + "]")
    for relation in relations(acc):
        parts.append("<" + relation + ">")
    names = actions(acc)
    if names:
        parts.append("actions: " + ", ".join(names))
    current = value(acc)
    if current is not None:
        parts.append("value " + current)
    return " ".join(parts)


def print_tree(acc, depth=0):
    print("  " * depth + describe(acc))
    for i in range(acc.get_child_count()):
        child = acc.get_child_at_index(i)
        if child is not None:
            print_tree(child, depth + 1)


def windows(role=None):
    app = telvora()
    if app is None:
        return []
    found = []
    for i in range(app.get_child_count()):
        window = app.get_child_at_index(i)
        if window is None or not window.get_state_set().contains(Atspi.StateType.SHOWING):
            continue
        if role is None or window.get_role_name() == role:
            found.append(window)
    return found


def tree(role=None):
    shown = windows(role)
    if not shown:
        print(f"no {role or 'window'} of {APP} on the accessibility bus", file=sys.stderr)
        return 1
    for window in shown:
        print_tree(window)
    return 0


def events():
    loop = GLib.MainLoop()

    def on_event(event):
        source = event.source
        try:
            if source.get_application().get_name() != APP:
                return
            line = f"{event.type}: {source.get_role_name()} {quoted(source.get_name())}"
            if event.type.endswith("accessible-description"):
                line += " description " + quoted(source.get_description())
            elif event.type.startswith("object:state-changed"):
                line += f" = {event.detail1}"
        except GLib.Error:
            return
        print(line, flush=True)

    listener = Atspi.EventListener.new(on_event)
    for kind in ("object:property-change:accessible-name",
                 "object:property-change:accessible-description",
                 "object:property-change:accessible-value",
                 "object:state-changed:showing",
                 "object:text-changed",
                 "window:activate"):
        listener.register(kind)
    for number in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, number, loop.quit)
    print("listening", flush=True)
    loop.run()
    return 0


def main(argv):
    if len(argv) >= 2 and argv[1] == "tree":
        return tree(argv[2] if len(argv) > 2 else None)
    if len(argv) == 2 and argv[1] == "events":
        return events()
    if len(argv) == 3 and argv[1] == "has":
        return 0 if windows(argv[2]) else 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
