#!/usr/bin/env python3
"""The box program driven as a person drives it, on a desktop of its own.

Xvfb with openbox runs the real `zindora` beside a real file manager
(pcmanfm); xdotool presses, moves in steps and releases the mouse, and types
keys to whatever window has the focus. Files go in by drops from the file
manager on the floating window and on the list, and by copying there and
pasting through the floating window's menu and the list's; they come out by
dragging rows of the list into a file manager window of an empty folder. The
box is checked with `zindora-cli` once the program has quit, the dragged-out
files byte for byte and with their stored times.

Rows are found on screen by the colour of a selection: the program's list
(details view) and the file manager's list (list view) each highlight
selected rows in a colour of their own. A screenshot of the whole screen is
kept at each key step, as PNG, in the folder given (numbered in order).

    desktop_test.py <zindora> <zindora-cli> <screenshot folder> [case ...]

Exits with 77 (skipped), printing why, where Xvfb, openbox, pcmanfm, xdotool,
xwd or xwininfo are missing or no X server starts. A case that meets a
fault known to be under repair elsewhere is reported as an expected failure
(with the fault named) and does not fail the run.
"""

import filecmp
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "common"))
from x_desktop import (PATIENCE, SKIPPED, Failure, check, start_xvfb, stop, visible_windows, wait_for,  # noqa: E402
                       xdotool)

# The selection colours: the program's Fusion palette, pcmanfm's GTK theme.
BOX_HIGHLIGHT = (48, 140, 198)
FILE_MANAGER_HIGHLIGHT = (75, 105, 131)
SHADE = 24
# Where the windows stand. The floating window places itself near the top
# right corner; the file manager stays clear of it.
SCREEN = (1280, 1024)
FILE_MANAGER_AT = (660, 330)
FLOATING_CENTRE = (SCREEN[0] - 70, 70)
# A key long enough to be used as typed (no suffix).
KEY = "e2e secret key"
# An even second, as the box keeps times to two seconds.
STORED_TIME = time.mktime((2024, 5, 6, 7, 8, 10, 0, 0, -1))

# Faults that other work is repairing: a case that meets one is an expected
# failure, named here with the fault, until that repair lands.
KNOWN_FAULTS = {}


def settle(seconds=0.5):
    """Lets the programs handle what X sent them."""
    time.sleep(seconds)


def geometry(window):
    """Left, top, width and height of a window's inside, on the screen (the frame the window manager adds
    is not counted, unlike `xdotool getwindowgeometry` under a reparenting manager)."""
    info = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True).stdout
    values = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    try:
        return tuple(int(values[key]) for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width",
                                                  "Height"))
    except (KeyError, ValueError):
        return None


def select_first_row():
    """Home selects the first row, unless the list holds it as current already, where Home changes
    nothing (as in every Qt list): End first."""
    xdotool("key", "End")
    xdotool("key", "Home")


def double_click(point):
    xdotool("mousemove", *point)
    settle(0.2)
    xdotool("click", "--repeat", 2, "--delay", 80, 1)
    settle(1)


def drag(start, end, steps=12, before_release=None):
    """Presses the left button at start, moves to end in steps, releases (after before_release, if given)."""
    xdotool("mousemove", *start)
    settle(0.2)
    xdotool("mousedown", 1)
    for step in range(1, steps + 1):
        xdotool("mousemove", start[0] + (end[0] - start[0]) * step // steps,
                start[1] + (end[1] - start[1]) * step // steps)
        time.sleep(0.1)
    settle(0.3)
    if before_release:
        before_release()
    xdotool("mouseup", 1)
    settle()


class Screen:
    """Grabs the root window; finds bands of a colour; keeps screenshots as PNG."""

    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    @staticmethod
    def grab(window=None):
        """Width, height, bytes per line, bytes per pixel and the pixels (blue, green, red first) of the
        screen, or of one window."""
        place = ["-id", str(window)] if window else ["-root"]
        raw = subprocess.run(["xwd", *place, "-silent"], check=True, capture_output=True).stdout
        fields = struct.unpack(">25I", raw[:100])
        header_size, width, height, byte_order, bits_per_pixel, bytes_per_line, colours = (
            fields[0], fields[4], fields[5], fields[7], fields[11], fields[12], fields[19])
        check(bits_per_pixel in (24, 32) and byte_order == 0 and fields[14:17] == (0xff0000, 0xff00, 0xff),
              "a true-colour screen, blue first")
        return width, height, bytes_per_line, bits_per_pixel // 8, raw[header_size + 12 * colours:]

    def bands(self, rect, colour):
        """The vertical spans (top, bottom) inside rect whose rows are mostly drawn in colour."""
        width, _, bytes_per_line, size, pixels = self.grab()
        left, top, rect_width, rect_height = rect
        right = min(left + rect_width, width)
        lit_rows = []
        for y in range(top, top + rect_height):
            line = pixels[y * bytes_per_line + size * left:y * bytes_per_line + size * right]
            lit = sum(1 for x in range(0, len(line), size)
                      if abs(line[x + 2] - colour[0]) <= SHADE and abs(line[x + 1] - colour[1]) <= SHADE
                      and abs(line[x] - colour[2]) <= SHADE)
            lit_rows.append(lit > (right - left) // 2)
        bands, start = [], None
        for offset, lit in enumerate(lit_rows + [False]):
            if lit and start is None:
                start = offset
            elif not lit and start is not None:
                if offset - start > 4:
                    bands.append((top + start, top + offset - 1))
                start = None
        return bands

    def wait_for_dialog(self, title, what):
        """Waits for a window titled title; a screenshot of the screen and one of the window alone (the
        root's picture of a fresh dialog may stay black under Xvfb, the window's own shows what it drew)."""
        window = wait_for(lambda: visible_windows("^%s$" % title), what, patience=20)[0]
        settle(1)
        self.shot(what.replace(" ", "-"))
        self.shot(what.replace(" ", "-") + "-window", window)
        return window

    def shot(self, name, window=None):
        width, height, bytes_per_line, size, pixels = self.grab(window)
        rows = []
        for y in range(height):
            line = pixels[y * bytes_per_line:y * bytes_per_line + size * width]
            rgb = bytearray(3 * width)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::size], line[1::size], line[0::size]
            rows.append(b"\0" + bytes(rgb))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        self.count += 1
        path = os.path.join(self.folder, "%02d-%s.png" % (self.count, name))
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                      + chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))


class Desktop:
    """Xvfb, openbox and the processes started on them, with their own home and settings."""

    def __init__(self, work):
        self.work = work
        self.processes = []
        self.runtime = os.path.join(work, "runtime")
        self.temp = os.path.join(work, "tmp")
        config = os.path.join(work, "config")
        for folder in (self.temp, os.path.join(config, "Zindora"), os.path.join(config, "pcmanfm", "default"),
                       os.path.join(config, "libfm")):
            os.makedirs(folder)
        os.makedirs(self.runtime, mode=0o700)
        self.env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=config, XDG_RUNTIME_DIR=self.runtime,
                        TMPDIR=self.temp, NO_AT_BRIDGE="1")
        for name in ("QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER"):
            self.env.pop(name, None)
        # On a real X server the desktop's libraries are loaded too; in a
        # sanitizer build their own leaks are not ours to report.
        suppressions = "suppressions=" + os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                                                      "ops", "system_leaks.supp")
        self.env["LSAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("LSAN_OPTIONS"), suppressions]))
        # The details view: one row a line, highlighted across the list.
        with open(os.path.join(config, "Zindora", "Zindora.conf"), "w") as settings:
            settings.write("[General]\nViewStyle=4\n")
        # The file manager: a list view sorted by name, copies on a drop, no questions.
        with open(os.path.join(config, "pcmanfm", "default", "pcmanfm.conf"), "w") as settings:
            settings.write("[config]\nbm_open_method=0\n[volume]\nmount_on_startup=0\nmount_removable=0\n"
                           "autorun=0\n[ui]\nalways_show_tabs=0\nwin_width=560\nwin_height=400\n"
                           "view_mode=list\nshow_hidden=0\nsort=name;ascending;\nshow_statusbar=1\n")
        with open(os.path.join(config, "libfm", "libfm.conf"), "w") as settings:
            settings.write("[config]\nsingle_click=0\nuse_trash=0\nconfirm_del=0\ndrop_default_action=copy\n")

    def start_x(self):
        """Starts Xvfb on a free display, and openbox on it; False when no X server starts."""
        if not start_xvfb(self.env, self.processes, SCREEN):
            return False
        self.start("openbox", stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True,
                                        text=True).stdout.count("window id"), "openbox")
        return True

    def start(self, *command, **options):
        options.setdefault("env", self.env)
        process = subprocess.Popen(command, **options)
        self.processes.append(process)
        return process

    def stop(self):
        stop(self.processes)


class FileManager:
    """The pcmanfm window: one at a time, showing a folder, placed clear of the program's windows."""

    def __init__(self, desktop, screen):
        self.desktop = desktop
        self.screen = screen
        self.window = None
        self.process = None

    def check_running(self):
        check(self.process is None or self.process.poll() is None,
              "the file manager still running (it ended with %s)" % (self.process and self.process.poll()))

    def show(self, folder):
        if self.process is not None and self.process.poll() is not None:
            self.window = None
        if self.window is None:
            self.process = self.desktop.start("pcmanfm", "--no-desktop", folder, stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL)
            self.window = wait_for(lambda: visible_windows("^%s$" % os.path.basename(folder)),
                                   "the file manager's window")[0]
            xdotool("windowmove", self.window, *FILE_MANAGER_AT)
            wait_for(lambda: geometry(self.window)[1] >= FILE_MANAGER_AT[1], "the file manager in place")
        else:
            # Like a person: the location bar, the folder's path, Enter.
            self.focus()
            xdotool("key", "ctrl+l")
            xdotool("type", "--delay", 10, folder)
            xdotool("key", "Return")
            wait_for(lambda: self.window in visible_windows("^%s$" % os.path.basename(folder)),
                     "the file manager to show " + folder)
        settle()

    def rect(self):
        left, top, width, height = geometry(self.window)
        return left, top, width, height

    def list_area(self):
        """Left, top, width and height of the file list, without the side pane, the bars and the columns."""
        left, top, width, height = self.rect()
        return left + width // 2 - 20, top + 90, width // 2, height - 140

    def focus(self):
        """Clicks the empty lower part of the list, which leaves nothing selected."""
        left, top, width, height = self.list_area()
        xdotool("mousemove", left + width // 2, top + height - 10, "click", 1)
        settle(0.3)

    def select_all(self, count):
        """Selects every item (count of them) with Ctrl+A; the highlighted bands (adjacent rows make one)."""
        self.focus()
        xdotool("key", "ctrl+a")

        def selected():
            bands = self.screen.bands(self.list_area(), FILE_MANAGER_HIGHLIGHT)
            return sum(bottom - top + 1 for top, bottom in bands) >= count * 20 and bands

        return wait_for(selected, "%d selected rows in the file manager" % count)

    def drop_point(self):
        left, top, width, height = self.list_area()
        return left + width // 2, top + height - 40


class Program:
    """The real zindora, with its box in a program folder of its own."""

    def __init__(self, desktop, screen, zindora, cli, folder):
        self.desktop = desktop
        self.screen = screen
        self.zindora = zindora
        self.cli = cli
        self.folder = folder
        self.box = os.path.join(folder, "Tavelin.dat")
        self.process = None
        self.main = None
        # The floating menu's key for 退出(&E); E&xit in English.
        self.exit_key = "e"

    def env(self):
        return dict(self.desktop.env, ZINDORA_PROGRAM_DIR=self.folder)

    def make_box(self, source, names, encrypted=()):
        """Puts names (relative to source) into the box with zindora-cli; those in encrypted with the key."""
        plain = [name for name in names if name not in encrypted]
        for chosen, options, key in ((plain, [], None), (list(encrypted), ["--encrypt"], KEY + "\n")):
            if chosen:
                subprocess.run([self.cli, "-q", "a", self.box, *options, *chosen], cwd=source, check=True,
                               env=self.env(), input=key, text=True, stdout=subprocess.DEVNULL)

    def start(self):
        self.process = self.desktop.start(self.zindora, env=self.env())
        self.floating = wait_for(lambda: [w for w in visible_windows("^Zindora$")
                                          if (geometry(w) or (0, 0, 999))[2] < 100], "the floating window")[0]
        settle()

    def running(self):
        return self.process is not None and self.process.poll() is None

    def show_main(self):
        """Double-clicks the floating window; places the main window at the top left corner."""
        double_click(FLOATING_CENTRE)
        self.main = wait_for(lambda: [w for w in visible_windows("^Zindora$")
                                      if (geometry(w) or (0, 0, 0))[2] > 100], "the main window")[0]
        xdotool("windowmove", self.main, 0, 0)
        wait_for(lambda: geometry(self.main)[0] < 20, "the main window at the corner")
        settle()
        self.left, self.top, self.width, self.height = geometry(self.main)

    def list_rect(self):
        return self.left, self.top, self.width, self.height

    def find_rows(self):
        """The first row, selected with the keyboard, gives the rows' top and height."""
        self.focus_list()
        select_first_row()
        bands = wait_for(lambda: self.screen.bands(self.list_rect(), BOX_HIGHLIGHT), "a selected row")
        self.first_row, last = bands[0]
        self.row_height = last - self.first_row + 1

    def focus_list(self):
        """A click on the list's empty lower part gives it the keyboard and leaves nothing selected."""
        xdotool("mousemove", self.left + self.width // 2, self.top + self.height - 45, "click", 1)
        settle(0.3)

    def row_centre(self, row):
        return self.left + 60, self.first_row + row * self.row_height + self.row_height // 2

    def select_rows(self, *rows):
        """Selects the rows numbered rows with clicks (Ctrl held for the later ones), checked on screen."""
        for index, row in enumerate(rows):
            xdotool("mousemove", *self.row_centre(row))
            xdotool(*(["keydown", "ctrl"] if index else []), "click", 1, *(["keyup", "ctrl"] if index else []))
        settle()
        wanted = sorted((self.first_row + row * self.row_height, self.first_row + (row + 1) * self.row_height - 1)
                        for row in rows)
        bands = self.screen.bands(self.list_rect(), BOX_HIGHLIGHT)
        check(sum(bottom - top + 1 for top, bottom in bands) == len(rows) * self.row_height and
              all(any(top <= y0 and y1 <= bottom for top, bottom in bands) for y0, y1 in wanted),
              "rows %s selected, not the bands %s" % (rows, bands))

    def list_drop_point(self):
        return self.left + self.width // 2, self.top + self.height - 60

    def list_menu(self, *keys):
        """Right-click on the list's empty part, then keys in its menu."""
        self.menu(self.list_drop_point(), "list-menu", keys)

    def floating_menu(self, *keys):
        self.menu(FLOATING_CENTRE, "floating-menu", keys)

    def menu(self, point, name, keys):
        xdotool("mousemove", *point, "click", 3)
        settle()
        self.screen.shot(name)
        for key in keys:
            xdotool("key", key)
            settle(0.2)
        settle()

    def quit(self):
        """Quits through the floating window's menu (退出) and waits for the program to end."""
        check(self.running(), "the program still running before it is asked to quit (exit code %s)"
              % (self.process.poll() if self.process else None))
        self.floating_menu(self.exit_key)
        try:
            code = self.process.wait(PATIENCE)
        except subprocess.TimeoutExpired:
            self.screen.shot("not-quitting")
            raise Failure("the program did not quit")
        check(code == 0, "the program ended normally, not with %s" % code)

    def listing(self):
        """The box's entries after the program quit: name to (size, encrypted)."""
        output = subprocess.run([self.cli, "l", "--json", self.box], check=True, capture_output=True, text=True,
                                env=self.env()).stdout
        entries = json.loads(output)
        entries = entries.get("entries", entries) if isinstance(entries, dict) else entries
        return {entry["name"].replace("\\", "/"): entry for entry in entries}

    def extract(self, destination):
        subprocess.run([self.cli, "-q", "x", self.box, "-o", destination], check=True, env=self.env(),
                       input=KEY + "\n", text=True, stdout=subprocess.DEVNULL)

    def drag_copies(self):
        """The drags' folders that the program keeps in its private temporary folder."""
        return sorted(os.path.join(root, name) for root, folders, _ in os.walk(self.desktop.runtime)
                      for name in folders if name.startswith("drag-"))


def write_files(root, files):
    """Writes files (relative name: bytes; None for an empty folder), each with the stored time."""
    for name, content in files.items():
        path = os.path.join(root, name)
        if content is None:
            os.makedirs(path, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(content)
        os.utime(path, (STORED_TIME, STORED_TIME))


def files_below(root):
    return sorted(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                  for folder, _, names in os.walk(root) for name in names)


class Suite:
    """The cases; each starts the program on a box of its own and checks the box once it has quit."""

    def __init__(self, zindora, cli, work, screen):
        self.zindora = zindora
        self.cli = cli
        self.work = work
        self.screen = screen
        self.desktop = Desktop(work)
        self.file_manager = FileManager(self.desktop, screen)
        self.count = 0

    def folder(self, name, files=None):
        path = os.path.join(self.work, name)
        os.makedirs(path)
        write_files(path, files or {})
        return path

    def program(self, name, box_files=None, encrypted=(), spoil=None):
        """A running program whose box holds box_files (made with the CLI; spoil, when given, then changes
        the box file), its main window shown."""
        program = Program(self.desktop, self.screen, self.zindora, self.cli, self.folder(name + "-program"))
        if box_files:
            source = self.folder(name + "-stored", box_files)
            program.make_box(source, sorted({name.split("/")[0] for name in box_files}), encrypted)
            program.source = source
            if spoil:
                spoil(program.box)
        self.current = program
        program.start()
        program.show_main()
        if box_files:
            program.find_rows()
        self.screen.shot(name + "-started")
        return program

    # ---- Files in: drops and pastes from the file manager

    def drops_from_the_file_manager(self):
        """A file on the floating window, a folder on the list, then a selection of both on each."""
        one = self.folder("drop-one", {"alpha.txt": b"alpha\n" * 1000})
        folder = self.folder("drop-folder", {"tree/sub/leaf.bin": os.urandom(70000), "tree/empty": None})
        several = self.folder("drop-several", {"b1.txt": b"b1", "b2.bin": os.urandom(3000), "bdir/in.txt": b"in"})
        many = self.folder("drop-many", {"c1.txt": b"c1", "cdir/c2.txt": b"c2"})
        program = self.program("drops")

        self.file_manager.show(one)
        rows = self.file_manager.select_all(1)
        drag(self.fm_row_point(rows[0]), FLOATING_CENTRE)
        self.screen.shot("dropped-file-on-floating-window")
        self.file_manager.show(folder)
        rows = self.file_manager.select_all(1)
        drag(self.fm_row_point(rows[0]), program.list_drop_point())
        self.screen.shot("dropped-folder-on-list")
        self.file_manager.show(several)
        rows = self.file_manager.select_all(3)
        drag(self.fm_row_point(rows[0]), FLOATING_CENTRE)
        self.file_manager.show(many)
        rows = self.file_manager.select_all(2)
        drag(self.fm_row_point(rows[0]), program.list_drop_point())
        self.screen.shot("dropped-selection-on-list")
        program.quit()

        entries = program.listing()
        check(set(entries) >= {"alpha.txt", "tree/sub/leaf.bin", "b1.txt", "b2.bin", "bdir/in.txt", "c1.txt",
                               "cdir/c2.txt"}, "the dropped files in the box: %s" % sorted(entries))
        check(any(name.startswith("tree/empty") for name in entries), "the dropped folder's empty folder kept")
        out = os.path.join(self.work, "drops-out")
        program.extract(out)
        for source in (one, folder, several, many):
            for name in files_below(source):
                check(filecmp.cmp(os.path.join(source, name), os.path.join(out, name), shallow=False),
                      name + " byte-identical in the box")

    def fm_row_point(self, band):
        """A point on the first row of a band of selected rows."""
        left, _, _, _ = self.file_manager.list_area()
        return left + 40, band[0] + 10

    def pastes_from_the_file_manager(self):
        """Ctrl+C in the file manager, 粘贴 in the floating window's menu; again with the list's."""
        first = self.folder("paste-first", {"p1.txt": b"p1", "pdir/p2.bin": os.urandom(5000)})
        second = self.folder("paste-second", {"q1.txt": b"q1"})
        program = self.program("pastes")
        for source, count, paste in ((first, 2, lambda: program.floating_menu("p")),
                                     (second, 1, lambda: program.list_menu("Down", "Down", "Return"))):
            self.file_manager.show(source)
            self.file_manager.select_all(count)
            xdotool("key", "ctrl+c")
            settle()
            paste()
            settle()
            self.screen.shot("pasted")
        program.quit()
        check(set(program.listing()) >= {"p1.txt", "pdir/p2.bin", "q1.txt"},
              "the pasted files in the box: %s" % sorted(program.listing()))

    # ---- Files out: dragging rows into the file manager

    def dragging_out_to_the_file_manager(self):
        """One file, a folder, an encrypted file (twice: the button held while the key is typed, and let go
        to type it): each dragged into an empty folder, the same bytes and time."""
        stored = {"folder/deep/note.txt": b"a note\n", "folder/big.bin": os.urandom(300000),
                  "one.bin": os.urandom(20000), "secret.txt": b"secret words\n" * 100}
        program = self.program("drag-out", stored, encrypted=("secret.txt",))
        drop = self.file_manager.drop_point
        # Rows: folder, one.bin, secret.txt.
        for row, name, wanted, dragging in (
                (1, "out-file", ["one.bin"], lambda start: drag(start, drop())),
                (0, "out-folder", ["folder/big.bin", "folder/deep/note.txt"], lambda start: drag(start, drop())),
                (2, "out-encrypted", ["secret.txt"], lambda start: self.drag_with_key(start, drop(), False)),
                (2, "out-encrypted-let-go", ["secret.txt"], lambda start: self.drag_with_key(start, drop(), True))):
            target = self.folder(name)
            self.file_manager.show(target)
            program.select_rows(row)
            dragging(program.row_centre(row))
            self.screen.shot("dragged-" + name)
            check(program.running(), "the program still running after the drag of " + name)
            self.file_manager.check_running()
            wait_for(lambda: files_below(target) == wanted, "%s in the file manager's folder (has %s)"
                     % (wanted, files_below(target)), patience=20)
            for file in wanted:
                copied = os.path.join(target, file)
                wait_for(lambda: filecmp.cmp(copied, os.path.join(program.source, file), shallow=False),
                         file + " byte-identical", patience=20)
                check(abs(os.stat(copied).st_mtime - STORED_TIME) < 1, file + " keeps its stored time")
        program.quit()
        check(program.drag_copies() == [], "no drag copies once the program has quit")

    def drag_with_key(self, start, end, let_go):
        """A drag of an encrypted entry: the key is asked as the drag starts. With let_go the button is
        released to type it; the drag then follows the pointer and a click drops."""
        xdotool("mousemove", *start)
        settle(0.2)
        xdotool("mousedown", 1)
        for step in range(1, 4):
            xdotool("mousemove", start[0] + 10 * step, start[1])
            time.sleep(0.1)
        self.screen.wait_for_dialog("系统信息", "the key prompt")
        if let_go:
            xdotool("mouseup", 1)
        xdotool("type", "--delay", 20, KEY)
        xdotool("key", "Return")
        settle()
        here = (start[0] + 30, start[1])
        for step in range(1, 13):
            xdotool("mousemove", here[0] + (end[0] - here[0]) * step // 12, here[1] + (end[1] - here[1]) * step // 12)
            time.sleep(0.1)
        settle(0.3)
        xdotool("click" if let_go else "mouseup", 1)
        settle()

    def dragging_out_a_damaged_entry(self):
        """A damaged file dragged into the file manager: the drop is refused, the file manager lives on,
        nothing reaches its folder or stays behind, and the program names the file afterwards."""
        content = os.urandom(200000)

        def spoil(box_file):
            with open(box_file, "r+b") as box:
                at = box.read().find(content[100000:100064])
                check(at > 0, "the damaged file's bytes found in the box")
                box.seek(at)
                box.write(bytes(255 - byte for byte in content[100000:100064]))

        program = self.program("damaged", {"damaged.bin": content, "fine.txt": b"fine"}, spoil=spoil)
        target = self.folder("damaged-target")
        self.file_manager.show(target)
        program.select_rows(0)
        drag(program.row_centre(0), self.file_manager.drop_point())
        self.screen.wait_for_dialog("提示", "the message naming the damaged file")
        self.file_manager.check_running()
        check(os.listdir(target) == [], "nothing in the folder: %s" % os.listdir(target))
        check(program.drag_copies() == [], "no copies left: %s" % program.drag_copies())
        xdotool("key", "Return")
        settle()
        program.quit()

    def escape_during_a_drag(self):
        """A drag held over the file manager, which asks for the list while the pointer moves, then Escape:
        nothing reaches the folder and nothing is written, also after a while."""
        stored = {"big.bin": os.urandom(2000000), "small.txt": b"small\n"}
        program = self.program("escape", stored)
        target = self.folder("escape-target")
        self.file_manager.show(target)
        program.select_rows(0)
        start = program.row_centre(0)
        end = self.file_manager.drop_point()

        def escape():
            # The pointer rests over the target a moment, as a hesitating person's would.
            for wiggle in range(6):
                xdotool("mousemove", end[0] + (wiggle % 2) * 8, end[1] + 5 * wiggle)
                time.sleep(0.15)
            self.screen.shot("held-over-the-file-manager")
            check(program.drag_copies() == [], "nothing written while the drag hovers over the file manager")
            xdotool("key", "Escape")
            settle()

        drag(start, end, before_release=escape)
        settle(1)
        self.screen.shot("after-escape")
        self.file_manager.check_running()
        check(os.listdir(target) == [], "nothing in the folder after Escape: %s" % os.listdir(target))
        check(program.drag_copies() == [], "no copies after Escape: %s" % program.drag_copies())
        program.quit()
        check(set(program.listing()) == {"big.bin", "small.txt"}, "the box as it was")

    # ---- The list: folders and deleting

    # A folder with a sub-folder, and a file beside it: rows outer, top.txt; in outer, inner and x.txt.
    NESTED = {"outer/inner/old.txt": b"old", "outer/x.txt": b"x", "top.txt": b"top"}

    def entering_folders(self):
        """Double-click enters a folder, Enter enters its sub-folder; a paste there files below both."""
        program = self.program("folders", self.NESTED)
        double_click(program.row_centre(0))
        self.screen.shot("entered-by-double-click")
        check(program.running(), "the program still running after a double-click on a folder")
        program.focus_list()
        select_first_row()
        settle()
        xdotool("key", "Return")
        settle(1)
        self.screen.shot("entered-by-enter")
        check(program.running(), "the program still running after Enter on a folder")
        self.check_paste_lands_in_inner(program, "new")

    def keys_after_entering_a_folder(self):
        """After a double-click has listed a folder, the keyboard still works in the list: Home selects its
        first row and Enter enters it, with no click in between."""
        program = self.program("keys", self.NESTED)
        double_click(program.row_centre(0))
        select_first_row()
        wait_for(lambda: program.screen.bands(program.list_rect(), BOX_HIGHLIGHT)[:1] ==
                 [(program.first_row, program.first_row + program.row_height - 1)],
                 "Home to select the first row of the folder entered", patience=10)
        xdotool("key", "Return")
        settle(1)
        self.screen.shot("keys-after-listing")
        self.check_paste_lands_in_inner(program, "keyed")

    def typing_a_path(self):
        """A box path typed into the path box, with Enter, lists that folder; a paste files there."""
        program = self.program("typed", self.NESTED)
        # The path box runs along the top bar's second row, 96 pixels below the window's top.
        # The root "压缩箱\" stays: a keyboard without an input method types the rest after it.
        xdotool("mousemove", program.left + program.width // 2, program.top + 96, "click", 1)
        xdotool("key", "End")
        xdotool("type", "--delay", 30, "outer\\inner\\")
        settle(1)
        self.screen.shot("typed-before-enter")
        xdotool("key", "Return")
        settle(1)
        self.screen.shot("typed-path")
        self.check_paste_lands_in_inner(program, "typed")

    def check_paste_lands_in_inner(self, program, name):
        """Copies a file in the file manager, pastes it through the list's menu and quits: the file must be
        stored in outer/inner."""
        self.file_manager.show(self.folder(name + "-paste", {name + ".txt": name.encode()}))
        self.file_manager.select_all(1)
        xdotool("key", "ctrl+c")
        settle()
        program.list_menu("Down", "Down", "Return")
        program.quit()
        check("outer/inner/%s.txt" % name in program.listing(), "the paste filed in outer/inner: %s"
              % sorted(program.listing()))

    def deleting_a_selection(self):
        """Two rows selected, Delete, Yes: both go (a folder with everything below it), the rest stays."""
        stored = {"gone/a.txt": b"a", "gone/b/c.txt": b"c", "kept.txt": b"kept", "lost.txt": b"lost"}
        program = self.program("delete", stored)
        # Rows: gone, kept.txt, lost.txt.
        program.select_rows(0, 2)
        xdotool("key", "Delete")
        self.screen.wait_for_dialog("确认文件删除", "the question before deleting")
        xdotool("key", "y")
        settle(1)
        self.screen.shot("deleted")
        program.quit()
        check(set(program.listing()) == {"kept.txt"}, "only kept.txt left: %s" % sorted(program.listing()))

    def deleting_in_english(self):
        """With the English interface, the question before deleting is asked in English, Qt's buttons too."""
        settings = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], "Zindora", "Zindora.conf")
        with open(settings) as original:
            kept = original.read()
        # Earlier cases' runs may have added sections after [General].
        with open(settings, "w") as chosen:
            chosen.write(kept.replace("[General]\n", "[General]\nLanguage=english\n", 1))
        try:
            program = self.program("english", {"gone.txt": b"gone", "kept.txt": b"kept"})
            program.exit_key = "x"
            program.select_rows(0)
            xdotool("key", "Delete")
            self.screen.wait_for_dialog("Confirm file deletion", "the question before deleting in English")
            xdotool("key", "y")
            settle(1)
            program.quit()
        finally:
            with open(settings, "w") as restored:
                restored.write(kept)
        check(set(program.listing()) == {"kept.txt"}, "only kept.txt left: %s" % sorted(program.listing()))

    CASES = ("drops_from_the_file_manager", "pastes_from_the_file_manager", "dragging_out_to_the_file_manager",
             "dragging_out_a_damaged_entry", "escape_during_a_drag", "entering_folders",
             "keys_after_entering_a_folder", "typing_a_path", "deleting_a_selection", "deleting_in_english")

    def run(self, chosen):
        failed, expected = [], []
        for name in chosen:
            self.current = None
            started = time.monotonic()
            try:
                getattr(self, name)()
                outcome = "passed"
                if name in KNOWN_FAULTS:
                    outcome = "passed (its known fault is gone: remove it from KNOWN_FAULTS)"
            except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired, OSError) as error:
                self.screen.shot(name + "-failed")
                if name in KNOWN_FAULTS:
                    outcome = "expected failure (%s): %s" % (KNOWN_FAULTS[name], error)
                    expected.append(name)
                else:
                    outcome = "FAILED: %s" % error
                    failed.append(name)
            finally:
                self.end_program()
            print("%-36s %5.1f s  %s" % (name, time.monotonic() - started, outcome), flush=True)
        return failed, expected

    def end_program(self):
        """A program that a failed case left running is ended, a dialog it left in front is closed, and a
        button or key it left held is let go."""
        program = self.current
        if program is not None and program.running():
            program.process.terminate()
            try:
                program.process.wait(PATIENCE)
            except subprocess.TimeoutExpired:
                program.process.kill()
                program.process.wait()
        xdotool("mouseup", 1, "keyup", "ctrl")
        xdotool("key", "Escape")


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    zindora, cli, shots = sys.argv[1:4]
    chosen = sys.argv[4:] or list(Suite.CASES)
    unknown = [name for name in chosen if name not in Suite.CASES]
    if unknown:
        print("unknown cases: %s (there are %s)" % (", ".join(unknown), ", ".join(Suite.CASES)))
        return 2
    missing = [tool for tool in ("Xvfb", "openbox", "pcmanfm", "xdotool", "xwd", "xwininfo", "xprop")
               if shutil.which(tool) is None]
    if missing:
        print("skipped: %s not installed" % ", ".join(missing))
        return SKIPPED
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    work = tempfile.mkdtemp(prefix="zindora-e2e-")
    suite = Suite(os.path.abspath(zindora), os.path.abspath(cli), work, Screen(shots))
    started = time.monotonic()
    try:
        if not suite.desktop.start_x():
            print("skipped: no X server could be started")
            return SKIPPED
        failed, expected = suite.run(chosen)
    finally:
        suite.desktop.stop()
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed, %d expected failures in %.0f s; screenshots in %s"
          % (len(chosen) - len(failed) - len(expected), len(failed), len(expected), time.monotonic() - started,
             shots))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
