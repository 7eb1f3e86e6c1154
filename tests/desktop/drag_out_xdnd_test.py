#!/usr/bin/env python3
"""Drag-out across processes, under Xvfb.

The real program shows a real box in its details view; xdotool drags rows of
its list to a drop target of the tests (another process, speaking XDND
through Qt as file managers do), which copies what it is given. Checks: the
target's files are byte-identical to the stored ones, for one file and for a
folder with a file; a drag cancelled with Escape, or dropped on the program's
own list, extracts nothing and adds nothing; the copies are gone once the box
closes; the program quits leaving no private temporary folder.

Rows are found on screen by the list's selection colour: the program is
placed at the top left corner, its first row is selected with the keyboard
and found as a band of that colour, which gives the rows' height; rows are
then selected with clicks, and each selection is checked on screen.

    drag_out_xdnd_test.py <zindora> <zindora-cli> <drop_target>

Exits with 77 (skipped), printing why, where Xvfb, xdotool or xwd are
missing or no X server starts.
"""

import filecmp
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "common"))
from x_desktop import (PATIENCE, SKIPPED, Failure, check, same_tree, start_xvfb, stop, visible_windows,  # noqa: E402
                       wait_for, xdotool)

# The palette's highlight of the Fusion style, and how far a shade may stray.
HIGHLIGHT = (48, 140, 198)
SHADE = 40


def geometry(window):
    values = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def settle():
    # Lets the programs handle what X sent them.
    time.sleep(0.4)


def highlighted_bands(left, top, width, height):
    """The vertical spans (top, bottom) of the rows drawn in the highlight colour."""
    raw = subprocess.run(["xwd", "-root", "-silent"], check=True, capture_output=True).stdout
    fields = struct.unpack(">25I", raw[:100])
    header_size, screen_width, byte_order, bits_per_pixel, bytes_per_line, colours = (
        fields[0], fields[4], fields[7], fields[11], fields[12], fields[19])
    masks = fields[14:17]
    shifts = [(mask & -mask).bit_length() - 1 for mask in masks]
    size = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"
    pixels = raw[header_size + 12 * colours:]

    def colour(line, x):
        value = int.from_bytes(line[size * x:size * (x + 1)], order)
        return [(value & mask) >> shift for mask, shift in zip(masks, shifts)]

    rows = []
    for y in range(top, top + height):
        line = pixels[y * bytes_per_line:(y + 1) * bytes_per_line]
        lit = sum(1 for x in range(left, min(left + width, screen_width))
                  if all(abs(a - b) <= SHADE for a, b in zip(colour(line, x), HIGHLIGHT)))
        rows.append(lit > width // 2)
    bands, start = [], None
    for offset, lit in enumerate(rows + [False]):
        if lit and start is None:
            start = offset
        elif not lit and start is not None:
            bands.append((top + start, top + offset - 1))
            start = None
    return bands


def drag_copies(copies_root):
    """The drags' folders the program keeps in its private temporary folder."""
    return sorted(os.path.join(root, name) for root, folders, _ in os.walk(copies_root)
                  for name in folders if name.startswith("drag-"))


class Session:
    def __init__(self, zindora, cli, target, work):
        self.work = work
        self.target_program = target
        self.processes = []
        self.program_folder = os.path.join(work, "program")
        self.source = os.path.join(work, "source")
        self.temp = os.path.join(work, "tmp")
        # Private: the program's private folders go here, not to TMPDIR.
        self.runtime = os.path.join(work, "runtime")
        for folder in (self.program_folder, self.source, self.temp, os.path.join(work, "config", "Zindora")):
            os.makedirs(folder)
        self.env = dict(os.environ, TMPDIR=self.temp, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                        XDG_RUNTIME_DIR=self.runtime)
        os.makedirs(self.runtime, mode=0o700)
        self.env.pop("QT_QPA_PLATFORM", None)
        # On a real X server the desktop's libraries (D-Bus) are loaded too;
        # in a sanitizer build their own leaks are not ours to report.
        suppressions = "suppressions=" + os.path.join(os.path.dirname(os.path.abspath(__file__)), "system_leaks.supp")
        self.env["LSAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("LSAN_OPTIONS"), suppressions]))
        # The details view: one row a line, highlighted across the list.
        with open(os.path.join(work, "config", "Zindora", "Zindora.conf"), "w") as settings:
            settings.write("[General]\nViewStyle=4\n")
        self.make_box(cli)
        # The program keeps its box in its own folder.
        shutil.copy2(zindora, self.program_folder)
        self.zindora = os.path.join(self.program_folder, os.path.basename(zindora))

    def make_box(self, cli):
        files = {"docs/big.bin": os.urandom(300000), "docs/sub/note.txt": b"a note\n",
                 "second.txt": b"second\n", "top.txt": os.urandom(5000)}
        for name, content in files.items():
            path = os.path.join(self.source, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as out:
                out.write(content)
        subprocess.run([cli, "-q", "a", os.path.join(self.program_folder, "Tavelin.dat"), "docs", "second.txt",
                        "top.txt"], cwd=self.source, check=True, env=self.env, stdout=subprocess.DEVNULL)

    def start_x(self):
        """Starts Xvfb on a free display; False when it cannot start."""
        return start_xvfb(self.env, self.processes)

    def start(self, *command, **options):
        process = subprocess.Popen(command, env=self.env, **options)
        self.processes.append(process)
        return process

    def start_program(self):
        self.program = self.start(self.zindora)
        wait_for(lambda: visible_windows("^Zindora$"), "the floating window")
        # A second start shows the first one's main window.
        subprocess.run([self.zindora], env=self.env, check=True)
        self.main = wait_for(lambda: [w for w in visible_windows("^Zindora$") if geometry(w)[2] > 100],
                             "the main window")[0]
        xdotool("windowmove", self.main, 0, 0)
        wait_for(lambda: geometry(self.main)[:2] == (0, 0), "the main window at the corner")
        self.left, self.top, self.width, self.height = geometry(self.main)

    def start_target(self, folder):
        os.makedirs(folder)
        target = self.start(self.target_program, folder, stdout=subprocess.PIPE, text=True)
        window = wait_for(lambda: visible_windows("^drop target$"), "the drop target")[0]
        xdotool("windowmove", window, 700, 0)
        wait_for(lambda: geometry(window)[:2] == (700, 0), "the drop target in place")
        return target

    def find_rows(self):
        """Finds the rows: the first one selected with the keyboard gives their top and height."""
        # A click on the list's empty lower part gives it the keyboard.
        xdotool("mousemove", self.left + self.width // 2, self.top + self.height - 45, "click", 1)
        xdotool("windowfocus", self.main)
        # The list may hold its first row as current already, and Home on the
        # current row selects nothing: End first.
        xdotool("key", "End")
        xdotool("key", "Home")
        bands = wait_for(lambda: highlighted_bands(self.left, self.top, self.width, self.height), "a selected row")
        self.first_row, last = bands[0]
        self.row_height = last - self.first_row + 1

    def select_rows(self, *rows):
        """Selects the rows numbered Rows with clicks (Ctrl held for the later ones); the top of the first."""
        tops = [self.first_row + row * self.row_height for row in rows]
        for index, top in enumerate(tops):
            xdotool("mousemove", self.left + 60, top + self.row_height // 2)
            xdotool(*(["keydown", "ctrl"] if index else []), "click", 1, *(["keyup", "ctrl"] if index else []))
        settle()
        bands = highlighted_bands(self.left, self.top, self.width, self.height)
        wanted = [(top, top + self.row_height - 1) for top in tops]
        check(sum(bottom - top + 1 for top, bottom in bands) == len(rows) * self.row_height and
              all(any(top <= y0 and y1 <= bottom for top, bottom in bands) for y0, y1 in wanted),
              "rows %s selected, not the bands %s" % (rows, bands))
        return tops[0]

    def drag(self, row_top, to, cancel=False):
        """Drags from the row whose top is row_top to the point To, moving in steps."""
        x, y = self.left + 150, row_top + 4
        xdotool("mousemove", x, y, "mousedown", 1)
        for step in range(1, 11):
            xdotool("mousemove", x + (to[0] - x) * step // 10, y + (to[1] - y) * step // 10)
            time.sleep(0.1)
        if cancel:
            xdotool("key", "Escape")
            settle()
        xdotool("mouseup", 1)
        settle()

    def box_bytes(self):
        with open(os.path.join(self.program_folder, "Tavelin.dat"), "rb") as box:
            return box.read()

    def stop(self):
        stop(self.processes)


def run(session):
    session.start_program()
    session.find_rows()
    box_before = session.box_bytes()

    # Cancelled with Escape over the target: the target gets nothing, nothing is extracted.
    target = session.start_target(os.path.join(session.work, "first"))
    session.drag(session.select_rows(2), (850, 150), cancel=True)
    check(drag_copies(session.runtime) == [], "no copies after a cancelled drag")
    check(target.poll() is None, "the target had no drop")
    # Dropped on the program's own list: not taken as files to add, nothing extracted.
    session.drag(session.select_rows(2), (session.left + 200, session.top + session.height - 60))
    check(drag_copies(session.runtime) == [], "no copies after a drop on our own list")
    check(session.box_bytes() == box_before, "the box unchanged after a drop on our own list")

    # One file (the last row, top.txt).
    session.drag(session.select_rows(2), (850, 150))
    output, _ = target.communicate(timeout=PATIENCE)
    check(output.split() == ["copied", "top.txt"], "the target copied top.txt: %r" % output)
    check(filecmp.cmp(os.path.join(session.work, "first", "top.txt"),
                      os.path.join(session.source, "top.txt"), shallow=False), "top.txt byte-identical")
    check(len(drag_copies(session.runtime)) == 1, "the copies kept while the box is open")
    check(drag_copies(session.temp) == [], "the copies in the private runtime folder, none in TMPDIR")

    # A folder and a file: docs, then second.txt below it.
    target = session.start_target(os.path.join(session.work, "two"))
    session.drag(session.select_rows(0, 1), (850, 150))
    output, _ = target.communicate(timeout=PATIENCE)
    check(sorted(output.split()) == sorted(["copied", "docs", "copied", "second.txt"]),
          "the target copied docs and second.txt: %r" % output)
    check(same_tree(os.path.join(session.work, "two", "docs"), os.path.join(session.source, "docs")),
          "docs byte-identical")
    check(filecmp.cmp(os.path.join(session.work, "two", "second.txt"),
                      os.path.join(session.source, "second.txt"), shallow=False), "second.txt byte-identical")
    check(len(drag_copies(session.runtime)) == 2, "a folder of its own for each drag")

    # Closing the box (Ctrl+L) removes the copies; quitting (File, Exit)
    # leaves no private temporary folder.
    xdotool("windowfocus", session.main)
    xdotool("key", "ctrl+l")
    wait_for(lambda: drag_copies(session.runtime) == [], "the copies to go with the box")
    for key in ("alt+f", "Up", "Return"):
        xdotool("key", key)
        settle()
    check(session.program.wait(PATIENCE) == 0, "the program ended normally")
    check([name for folder in (session.runtime, session.temp) for name in os.listdir(folder)
           if name.startswith("zindora-")] == [], "no private temporary folder after the program quit")


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    zindora, cli, target = sys.argv[1:]
    missing = [tool for tool in ("Xvfb", "xdotool", "xwd") if shutil.which(tool) is None]
    if missing:
        print("skipped: %s not installed" % ", ".join(missing))
        return SKIPPED
    work = tempfile.mkdtemp(prefix="drag-out-xdnd-")
    session = Session(zindora, cli, target, work)
    try:
        if not session.start_x():
            print("skipped: no X server could be started")
            return SKIPPED
        run(session)
        print("passed")
        return 0
    except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
        print("FAILED:", error)
        return 1
    finally:
        session.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
