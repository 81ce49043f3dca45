"""The program as a screen reader finds it over AT-SPI.

Starts the program on an instrument and walks the accessibility tree as a
screen reader does: the main window's names, roles and states (separators,
the sample-path buttons in their named group, fields that only show a value),
the about box's pictures and separator, and a busy state: announced when it
begins by the wait window showing as a notification, with the keyboard focus
left where it was.

Usage: test_screen_reader.py <program> <write_instrument>
Runs under xvfb-run and dbus-run-session with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
(tests/CMakeLists.txt), on a desktop with a window manager that focuses new
windows (openbox, started here). Without the AT-SPI tools it fails: the
import below does, and so does the search for the program on the bus.
"""

import os
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

# Enough zones that a conversion's busy state lasts well beyond a walk of the
# wait window, whose calls are answered at the busy state's pending-event
# passes: 2.4 to 3.2 s against 0.7 to 0.9 s at a load of 16, 380 MB at most.
ZONES = 600000

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)


def states(obj):
    return {pyatspi.stateToString(s) for s in obj.getState().getStates()}


def describe(obj):
    return f"{obj.getRoleName()} '{obj.name}'"


def children(obj):
    return [c for c in obj if c is not None]


def descendants(obj):
    """Every object below `obj`, the items of lists left out (they are the
    rows a screen reader reads on demand)."""
    found = []
    for child in children(obj):
        found.append(child)
        if "manages descendants" not in states(child):
            found.extend(descendants(child))
    return found


def pump(done, timeout):
    """Runs the event loop (events reach their listeners) until `done()` or
    the time is out; answers done()."""
    context = GLib.MainContext.default()
    end = time.monotonic() + timeout
    while not done() and time.monotonic() < end:
        if not context.iteration(False):
            time.sleep(0.01)
    return done()


def wait_for(find, timeout=30):
    """What `find()` gives once it gives something (None after the time)."""
    result = [None]

    def done():
        try:
            result[0] = find()
        except Exception:  # an object that went away while asked
            result[0] = None
        return result[0] is not None

    pump(done, timeout)
    return result[0]


def showing_window(application, matches, timeout=30):
    """The application's window that `matches` once it shows."""
    windows = lambda: (w for w in children(application) if matches(w) and "showing" in states(w))
    return wait_for(lambda: next(windows(), None), timeout)


def one(objects, role, name):
    matches = [o for o in objects if o.getRoleName() == role and o.name == name]
    check(len(matches) == 1, f"one {role} '{name}', found {len(matches)}")
    return matches[0] if matches else None


def press(obj):
    action = obj.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press"))


def text_of(obj):
    text = obj.queryText()
    return text.getText(0, text.characterCount)


def main_window_checks(frame):
    objects = descendants(frame)
    content = [o for o in objects if o.getRoleName() not in ("menu bar", "menu item", "popup menu")]
    content = [o for o in content if not (o.getRoleName() == "separator" and o.parent.getRoleName() == "popup menu")]
    for obj in content:
        if obj.getRoleName() != "filler":
            check(obj.name != "", f"{describe(obj)} under {describe(obj.parent)} has a name")

    # The two rules are separators named by the part they set off.
    for name in ("Instrument folder column", "Sample paths"):
        one(content, "separator", name)

    # The four sample-path buttons stand in their named group, and only they.
    radios = [o for o in content if o.getRoleName() == "radio button"]
    check(
        [r.name for r in radios] == ["...no path offset", "...top folder", "...full path", "...free text"],
        f"the four sample-path buttons, found {[r.name for r in radios]}",
    )
    group = one(content, "panel", "Sample paths")
    if group:
        check(children(group) == radios, f"the group holds the four buttons, holds {[describe(c) for c in group]}")
        for radio in radios:
            check(radio.parent == group, f"{describe(radio)} stands in the group")
        # Around its buttons, not over the window: it ends before the fields
        # beside them.
        box = group.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        fields = [o for o in content if o.getRoleName() == "text" and o.name in ("Top folder", "Full path")]
        right = min(f.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).x for f in fields)
        for radio in radios:
            e = radio.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            check(
                box.x <= e.x and box.y <= e.y and e.x + e.width <= box.x + box.width
                and e.y + e.height <= box.y + box.height,
                f"the group's extents {box} hold {describe(radio)}'s {e}",
            )
        check(box.x + box.width <= right, f"the group's extents {box} end before the fields at x {right}")

    # The fields that only show a value: text to read, neither editable nor
    # focusable; the free-text field is both.
    for name, shown in (("Instrument file", "Test Piano.exs"), ("Top folder", None), ("Full path", None)):
        field = one(content, "text", name)
        if field:
            s = states(field)
            check("editable" not in s and "focusable" not in s, f"'{name}' neither editable nor focusable: {s}")
            check("read only" in s, f"'{name}' read only: {s}")
            if shown is not None:
                check(text_of(field) == shown, f"'{name}' reads '{shown}', reads '{text_of(field)}'")
    free = one(content, "text", "Free text path")
    if free:
        check({"editable", "focusable"} <= states(free), f"'Free text path' editable and focusable: {states(free)}")


def about_box_checks(application, frame):
    press(one(descendants(frame), "push button", "About"))
    about = showing_window(application, lambda w: w.name == "About")
    check(about is not None, "the about box shows")
    if not about:
        return
    objects = descendants(about)
    one(objects, "image", "Sound waves over a keyboard")
    one(objects, "image", "Quorvel")
    separators = [o for o in objects if o.getRoleName() == "separator"]
    check(len(separators) == 1, f"one separator in the about box, found {len(separators)}")
    for obj in objects:
        if obj.getRoleName() not in ("filler", "separator"):
            check(obj.name != "", f"{describe(obj)} in the about box has a name")
    press(one(objects, "push button", "Close"))
    check(wait_for(lambda: "showing" not in states(about) or None) is not None, "the about box closes")


class BusyState:
    """What a listener hears while a click runs a conversion.

    The wait window is built for each busy state and destroyed when it ends:
    the events of its going arrive when its objects no longer answer. So an
    event's source is known by its path, which the event carries, and the
    wait window's objects by the paths its walk found while it showed.
    """

    def __init__(self):
        self.armed = False
        self.shown = []  # the wait window's showing events, with what a walk found in it then
        self.window = None  # the path of the wait window that showed
        self.seen = {}  # path: what the object there was, for the wait window's objects
        self.hidden = 0
        self.times = []  # when the wait window showed and went
        self.focused = []  # objects that took the focus, windows made active

    def heard(self, event):
        if not self.armed:
            return
        source = event.source
        path = source.path
        if event.type == "object:state-changed:showing":
            if not event.detail1:
                if path == self.window:
                    self.times.append(time.monotonic())
                    self.hidden += 1
                return
            try:
                notification = source.getRoleName() == "notification"
            except Exception:  # gone as soon as it showed: not the wait window, which stays while it works
                return
            if notification:
                self.window = path
                self.times.append(time.monotonic())
                try:
                    self.shown.append(self.walk(source))
                except Exception as error:
                    check(False, f"the wait window answers while it shows: {error}")
                self.times.append(time.monotonic())
        elif event.type == "window:activate" or (event.type == "object:state-changed:focused" and event.detail1):
            try:
                what = describe(source)
            except Exception:  # it went away after it took the focus
                what = f"{self.seen.get(path, 'an object')} that went away, {path}"
            self.focused.append(f"{event.type}: {what}")

    def walk(self, window):
        """What the wait window holds; each object is asked once, while the
        window shows."""
        found = {"window": (window.name, states(window))}
        self.seen[window.path] = f"notification '{found['window'][0]}'"
        for obj in descendants(window):
            role, name = obj.getRoleName(), obj.name
            self.seen[obj.path] = f"{role} '{name}'"
            found[(role, name)] = states(obj)
        return found


def busy_state_checks(frame, busy):
    objects = descendants(frame)
    refresh = one(objects, "push button", "refresh")
    if not refresh:
        return
    refresh.queryComponent().grabFocus()
    check(wait_for(lambda: "focused" in states(refresh) or None) is not None, "'refresh' takes the focus")
    busy.armed = True
    press(refresh)
    check(pump(lambda: busy.hidden > 0, 300), "the wait window goes when the conversion ends")
    busy.armed = False

    check(len(busy.shown) == 1, f"the busy state is announced once, {len(busy.shown)} times")
    if len(busy.times) == 3:
        shown, walked = busy.times[2] - busy.times[0], busy.times[1] - busy.times[0]
        print(f"the wait window showed {shown:.2f} s, its walk took {walked:.2f} s")
    for walk in busy.shown[:1]:
        name, window_states = walk["window"]
        check(name == "Please wait...", f"the notification is the wait window, named '{name}'")
        check("showing" in window_states, f"the wait window shows while it is walked: {window_states}")
        check(not window_states & {"active", "focused"}, f"the wait window takes no focus: {window_states}")
        progress = walk.get(("progress bar", "Working"))
        check(progress is not None and "busy" in progress, f"a busy progress bar 'Working' in {walk}")
        check(("image", "Quorvel") in walk, f"the icon 'Quorvel' in {walk}")
        check(("label", "Please wait... Quorvel is working...") in walk, f"the wait text in {walk}")
    check(busy.focused == [], f"nothing takes the focus during the busy state: {busy.focused}")
    check("focused" in states(refresh), f"'refresh' keeps the focus: {states(refresh)}")


def start_window_manager():
    """Starts openbox and waits until it has taken the screen (the root
    window names it in _NET_SUPPORTING_WM_CHECK)."""
    manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.monotonic() + 30
    while time.monotonic() < end:
        root = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True)
        if "window id" in root.stdout:
            return manager
        time.sleep(0.05)
    manager.kill()
    raise RuntimeError("openbox did not take the screen")


def main():
    program, writer = sys.argv[1], sys.argv[2]
    manager = start_window_manager()
    busy = BusyState()
    pyatspi.Registry.registerEventListener(
        busy.heard, "object:state-changed:showing", "object:state-changed:focused", "window:activate"
    )
    with tempfile.TemporaryDirectory() as folder:
        instrument = os.path.join(folder, "Test Piano.exs")
        # The launch converts a small instrument; the busy state's refresh
        # converts the large one written over it.
        subprocess.run([writer, instrument, "little"], check=True)
        process = subprocess.Popen([program, instrument])
        try:
            desktop = pyatspi.Registry.getDesktop(0)
            application = wait_for(lambda: next((a for a in children(desktop) if a.name == "Quorvel"), None))
            check(application is not None, "the program is on the accessibility bus")
            # The launch's conversion has ended once the main window shows.
            frame = application and showing_window(application, lambda w: w.getRoleName() == "frame", 120)
            check(frame is not None, "the main window shows")
            if frame:
                main_window_checks(frame)
                about_box_checks(application, frame)
                subprocess.run([writer, instrument, "little", str(ZONES)], check=True)
                busy_state_checks(frame, busy)
        finally:
            process.terminate()
            process.wait(timeout=30)
            manager.terminate()
            manager.wait(timeout=30)
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("screen reader: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
