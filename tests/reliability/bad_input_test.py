#!/usr/bin/env python3
"""Bad input for zindora-cli: each case gets a clear message and exit code,
and nothing else is lost (the other files still come out, the box and the
sources are unchanged). Prints the table of what each case got; exits
non-zero when a case got something else.

    bad_input_test.py --cli build/bin/zindora-cli [--markdown]
"""
import argparse
import hashlib
import os
import random
import re
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "common"))
from exfat_stick import Stick, skip_reason  # noqa: E402

HEADER_SIZE = 273          # header without comment
ENTRY_FIXED = 45           # entry record without the name
BLOCK_HEAD = 8             # block record: signed length, checksum
FLAG_SOLID = 0x04
KEY = "correct horse 1"


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def writes_in(pid, folder):
    """Whether process pid is writing a file in folder: a temporary .part file
    there, or a file without a name there that it holds open."""
    if os.path.isdir(folder) and any(name.endswith(".part") for name in os.listdir(folder)):
        return True
    try:
        handles = os.listdir(f"/proc/{pid}/fd")
    except OSError:
        return False
    for handle in handles:
        try:
            if os.readlink(f"/proc/{pid}/fd/{handle}").startswith(folder + os.sep):
                return True
        except OSError:
            pass
    return False


class Cases:
    def __init__(self, cli, work):
        self.cli = cli
        self.work = work
        self.rows = []
        self.failures = 0
        random.seed(7)
        self.src = os.path.join(work, "src")
        os.makedirs(os.path.join(self.src, "sub"))
        self.files = {
            "src/a.txt": b"alpha text\n",
            "src/b.bin": random.randbytes(200000),
            "src/sub/c.txt": "".join(f"{i}\n" for i in range(20000)).encode(),
        }
        for name, data in self.files.items():
            with open(os.path.join(work, name), "wb") as f:
                f.write(data)

    # ------------------------------------------------------------ helpers

    def run(self, *args, stdin="", env=None, file_limit=None, limits=None):
        """file_limit: the largest file the tool may write (RLIMIT_FSIZE); a
        larger write fails (EFBIG). limits: a function that sets further
        limits in the child."""
        def set_limits():
            if file_limit:
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_limit, file_limit))
            if limits:
                limits()
        proc = subprocess.run([self.cli, "-q", *args], input=stdin.encode(), capture_output=True,
                              cwd=self.work, timeout=60, env=dict(os.environ, **(env or {})),
                              preexec_fn=set_limits if file_limit or limits else None)
        return proc.returncode, (proc.stdout + proc.stderr).decode(errors="replace")

    def box(self, name, *options, stdin=""):
        path = os.path.join(self.work, name)
        if os.path.exists(path):
            os.remove(path)
        code, out = self.run("a", *options, path, "src", stdin=stdin)
        assert code == 0, f"making {name}: {code} {out}"
        return path

    def entries(self, path):
        """(offset, name) of each entry record, walked like a reader would."""
        data = open(path, "rb").read()
        pos, found = HEADER_SIZE, []
        end = struct.unpack_from("<i", data, 16)[0]
        while pos < end:
            length = struct.unpack_from("<i", data, pos)[0]
            name = data[pos + 4:pos + 4 + length]
            fields = pos + 4 + length
            compressed = struct.unpack_from("<i", data, fields + 10 + 4 + 2 + 4 + 4 + 1 + 4)[0]
            found.append((pos, name.decode("gb18030", errors="replace")))
            pos = fields + ENTRY_FIXED - 4 + compressed
        return found

    def patch(self, path, offset, new_bytes):
        with open(path, "r+b") as f:
            f.seek(offset)
            f.write(new_bytes)

    def extract(self, path, stdin=""):
        out_dir = tempfile.mkdtemp(dir=self.work, prefix="out-")
        code, out = self.run("x", "-o", out_dir, path, stdin=stdin)
        return code, out, out_dir

    def intact(self, out_dir, names):
        return all(os.path.isfile(os.path.join(out_dir, n)) and
                   open(os.path.join(out_dir, n), "rb").read() == self.files[n] for n in names)

    def record(self, case, command, code, out, expect_code, expect_text, kept, kept_text):
        message = next((line.strip() for line in out.splitlines() if expect_text.lower() in line.lower()), "")
        ok = code == expect_code and (bool(message) or not expect_text) and kept
        if not ok:
            self.failures += 1
            print(f"FAILED {case}: exit {code} (want {expect_code}), want a line with {expect_text!r}, "
                  f"kept={kept}\n{out}", file=sys.stderr)
        shown = message or out.strip().splitlines()[-1:] and out.strip().splitlines()[-1] or ""
        self.rows.append((case, command, code, shown.replace(self.work + "/", ""), kept_text, "ok" if ok else "FAILED"))

    # ------------------------------------------------------------ cases

    def wrong_key(self):
        box = self.box("keyed.diz", "--encrypt", stdin=KEY + "\n" + KEY + "\n")
        before = digest(box)
        code, out, out_dir = self.extract(box, stdin="wrong key 12\n" * 4)
        written = [n for _, _, files in os.walk(out_dir) for n in files]
        self.record("wrong key", "x", code, out, 1, "bad key", digest(box) == before and not written,
                    "box unchanged; no file half-written")

    def truncated(self):
        box = self.box("cut.diz")
        offsets = self.entries(box)
        with open(box, "r+b") as f:
            f.truncate(offsets[2][0] - 100)   # inside b.bin's blocks
        code, out, out_dir = self.extract(box)
        self.record("truncated archive", "x", code, out, 2, "damaged", self.intact(out_dir, ["src/a.txt"]),
                    "files before the cut extract")

    def header_flip(self):
        box = self.box("header-sig.diz")
        self.patch(box, 0, b"\x39")
        code, out = self.run("l", box)
        self.record("bit flip in the header signature", "l", code, out, 2, "not a valid archive", True,
                    "nothing written")
        box = self.box("header-size.diz")
        self.patch(box, 12, struct.pack("<i", 0x7FFFFFF0))   # BlockSize
        code, out = self.run("t", box)
        self.record("absurd block size in the header", "t", code, out, 2, "not a valid archive", True,
                    "no huge allocation")

    def entry_flip(self):
        box = self.box("entry.diz")
        offsets = self.entries(box)
        self.patch(box, offsets[1][0], struct.pack("<i", 0x7FFFFFF0))   # name length of b.bin
        code, out, out_dir = self.extract(box)
        self.record("absurd name length in an entry record", "x", code, out, 2, "damaged",
                    self.intact(out_dir, ["src/a.txt"]), "files before it extract")
        box = self.box("entry-size.diz")
        offsets = self.entries(box)
        pos, name = offsets[1]
        size_field = pos + 4 + len(name.encode("gb18030")) + 10 + 4 + 2 + 4 + 4 + 1
        self.patch(box, size_field, struct.pack("<i", 123))   # Size disagrees with the blocks
        code, out, out_dir = self.extract(box)
        self.record("wrong size in an entry record", "x", code, out, 1, "b.bin",
                    self.intact(out_dir, ["src/a.txt", "src/sub/c.txt"]), "the other files extract")

    def block_flip(self):
        box = self.box("block.diz")
        offsets = self.entries(box)
        pos, name = offsets[1]
        first_block = pos + 4 + len(name.encode("gb18030")) + ENTRY_FIXED - 4
        self.patch(box, first_block + BLOCK_HEAD + 100, b"\xAA\x55")
        code, out, out_dir = self.extract(box)
        self.record("bit flip in a block", "x", code, out, 1, "b.bin",
                    self.intact(out_dir, ["src/a.txt", "src/sub/c.txt"]), "the other files extract")
        box = self.box("block-length.diz")
        self.patch(box, first_block, struct.pack("<i", 0x7FFFFFF0))
        code, out, out_dir = self.extract(box)
        self.record("absurd block length", "x", code, out, 1, "b.bin", self.intact(out_dir, ["src/a.txt"]),
                    "files before it extract")

    def hostile_names(self):
        # Stored names are patched in place: same length, other bytes.
        os.makedirs(os.path.join(self.work, "src", "zz", "zz"), exist_ok=True)
        evil = os.path.join(self.work, "src", "zz", "zz", "evil.txt")
        with open(evil, "wb") as f:
            f.write(b"evil\n")
        box = self.box("dotdot.diz", "--paths", "relative")
        data = open(box, "rb").read()
        self.patch(box, data.index(b"zz\\zz\\evil.txt"), b"..\\..\\evil.txt")
        code, out, out_dir = self.extract(box)
        escaped = os.path.exists(os.path.join(os.path.dirname(out_dir), "evil.txt")) or \
            os.path.exists(os.path.join(self.work, "evil.txt"))
        self.record('names with ".."', "x", code, out, 1, "evil.txt",
                    not escaped and self.intact(out_dir, ["src/a.txt", "src/b.bin", "src/sub/c.txt"]),
                    "nothing outside the destination; the other files extract")
        box = self.box("undecodable.diz", "--paths", "relative")
        data = open(box, "rb").read()
        self.patch(box, data.index(b"zz\\zz\\evil.txt"), b"zz\\zz\\\xff\xfe\x80l.txt")
        code, out, out_dir = self.extract(box)
        names = [n for _, _, files in os.walk(out_dir) for n in files]
        self.record("a name that does not decode", "x", code, out, 0, "", any(n.endswith("l.txt") and
                    n != "evil.txt" for n in names) and self.intact(out_dir, ["src/a.txt"]),
                    "extracted under an escaped name (private-use characters), the others too")
        shutil.rmtree(os.path.join(self.work, "src", "zz"))

    def destination_attacks(self):
        box = self.box("link.diz")
        outside = os.path.join(self.work, "outside")
        os.makedirs(outside)
        out_dir = tempfile.mkdtemp(dir=self.work, prefix="out-")
        os.makedirs(os.path.join(out_dir, "src"))
        os.symlink("../../outside", os.path.join(out_dir, "src", "sub"))
        code, out = self.run("x", "-o", out_dir, box)
        out = out.replace(out_dir, "out")
        self.record("a link in the destination to a folder outside", "x", code, out, 1, "symbolic link",
                    not os.listdir(outside) and self.intact(out_dir, ["src/a.txt", "src/b.bin"]),
                    "nothing written through the link; the other files extract")

        # The first entry claims to continue a file at byte 5; its name in the
        # destination is a hard link to a file elsewhere.
        box = self.box("part.diz")
        pos, name = self.entries(box)[0]
        fields = pos + 4 + len(name.encode("gb18030"))
        self.patch(box, fields + 10 + 4 + 2 + 4, struct.pack("<i", 5))      # PartStart
        self.patch(box, fields + 10 + 4 + 2 + 4 + 4 + 1, struct.pack("<i", 5 + len(self.files["src/a.txt"])))
        precious = os.path.join(self.work, "precious.txt")
        with open(precious, "wb") as f:
            f.write(b"precious data\n")
        os.chmod(precious, 0o600)
        out_dir = tempfile.mkdtemp(dir=self.work, prefix="out-")
        os.makedirs(os.path.join(out_dir, "src"))
        os.link(precious, os.path.join(out_dir, "src", "a.txt"))
        code, out = self.run("x", "-y", "-o", out_dir, box)
        self.record("a continued part over a hard link to a file elsewhere", "x", code, out, 1, "damaged",
                    open(precious, "rb").read() == b"precious data\n" and os.stat(precious).st_mode & 0o777 == 0o600
                    and self.intact(out_dir, ["src/b.bin", "src/sub/c.txt"]),
                    "the linked file keeps its bytes and mode; the other files extract")

    def deep_name(self):
        # One name of 32,767 levels, spliced into a box of one file: a small
        # stack and memory limit show any recursion or copy per level.
        os.makedirs(os.path.join(self.work, "one"))
        with open(os.path.join(self.work, "one", "x"), "wb") as f:
            f.write(b"deep\n")
        box = os.path.join(self.work, "deep.diz")
        code, out = self.run("a", "--paths", "relative", box, "one/x")
        assert code == 0, out
        data = open(box, "rb").read()
        pos = HEADER_SIZE
        length = struct.unpack_from("<i", data, pos)[0]
        deep = b"a\\" * 32767 + b"b"
        data = data[:pos] + struct.pack("<i", len(deep)) + deep + data[pos + 4 + length:]
        data = data[:16] + struct.pack("<i", struct.unpack_from("<i", data, 16)[0] + len(deep) - length) + data[20:]
        with open(box, "wb") as f:
            f.write(data)

        # AddressSanitizer reserves terabytes of address space for its shadow
        # memory, so a sanitized tool runs under the stack limit alone.
        with open(self.cli, "rb") as f:
            sanitized = b"__asan_init" in f.read()

        def limits():
            resource.setrlimit(resource.RLIMIT_STACK, (1024 * 1024, 1024 * 1024))
            if not sanitized:
                resource.setrlimit(resource.RLIMIT_AS, (1024 ** 3, 1024 ** 3))
        out_dir = tempfile.mkdtemp(dir=self.work, prefix="out-")
        code, out = self.run("x", "-y", "-o", out_dir, box, limits=limits)
        out = re.sub(r"(?:a[/\\]){4,}", "a/a/.../", out.replace(out_dir, "out"))
        self.record("a name of 32,767 folders (1 MiB stack, 1 GiB memory)", "x", code, out, 1,
                    "longer than this system allows", not os.listdir(out_dir), "no folder made")

    def killed_extraction(self):
        big = os.path.join(self.work, "big")
        os.makedirs(big)
        with open(os.path.join(big, "large.bin"), "wb") as f:
            f.write(random.randbytes(64 * 1024 * 1024))
        box = os.path.join(self.work, "killed.diz")
        code, out = self.run("a", "--level", "none", box, "big")
        assert code == 0, out
        # Killed while the file is being written; a run that ends before it
        # is seen is tried again.
        for _ in range(5):
            out_dir = tempfile.mkdtemp(dir=self.work, prefix="out-")
            folder = os.path.join(out_dir, "big")
            proc = subprocess.Popen([self.cli, "-q", "--threads", "1", "x", "-o", out_dir, box], cwd=self.work,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 60
            writing = False
            while time.monotonic() < deadline and proc.poll() is None and not writing:
                writing = writes_in(proc.pid, folder)
                time.sleep(0.002)
            proc.kill()
            proc.wait()
            if writing:
                break
        killed_left = sorted(os.listdir(folder))
        code, out = self.run("x", "-o", out_dir, box)
        self.record("a file being written by a killed x", "x", code, out, 0, "",
                    writing and all(n.endswith(".part") for n in killed_left) and os.listdir(folder) == ["large.bin"]
                    and os.path.getsize(os.path.join(folder, "large.bin")) == 64 * 1024 * 1024,
                    "nothing under the file's name after the kill; the next x removes what is left and extracts it")
        shutil.rmtree(big)

    def not_archives(self):
        empty = os.path.join(self.work, "empty.diz")
        open(empty, "wb").close()
        code, out = self.run("l", empty)
        self.record("a 0-byte file as archive: list", "l", code, out, 2, "not a valid archive",
                    os.path.getsize(empty) == 0, "the file is left as it was")
        code, out = self.run("a", empty, "src")
        tcode, _, out_dir = self.extract(empty)
        self.record("a 0-byte file as archive: add", "a", code, out, 0, "",
                    tcode == 0 and self.intact(out_dir, list(self.files)),
                    "it held nothing: it becomes a new box")
        folder = os.path.join(self.work, "folder.diz")
        os.makedirs(os.path.join(folder, "inside"))
        code, out = self.run("l", folder)
        self.record("a folder as archive", "l", code, out, 2, "folder.diz",
                    os.listdir(folder) == ["inside"], "the folder is left as it was")

    def mounted(self, size):
        """A small tmpfs of its own, or None when this user cannot mount."""
        point = tempfile.mkdtemp(dir=self.work, prefix="mnt-")
        if subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", point],
                          capture_output=True).returncode != 0:
            return None
        return point

    def skipped(self, case, command):
        self.rows.append((case, command, "-", "skipped: mounting needs root", "", "skipped"))

    def read_only_folder(self):
        point = self.mounted("1m")
        if point is None:
            self.skipped("archive on a read-only folder", "a/x")
            return
        try:
            box = self.box("ro.diz")
            shutil.copy(box, point)
            subprocess.run(["mount", "-o", "remount,ro", point], check=True)
            inside = os.path.join(point, "ro.diz")
            before = digest(inside)
            code, out = self.run("a", inside, "src/a.txt")
            self.record("archive on a read-only folder: add", "a", code, out, 2, "ro.diz", digest(inside) == before,
                        "box unchanged")
            code, out, out_dir = self.extract(inside)
            self.record("archive on a read-only folder: extract", "x", code, out, 0, "",
                        self.intact(out_dir, list(self.files)), "every file extracts")
        finally:
            subprocess.run(["umount", point])

    def full_disk(self):
        point = self.mounted("160k")
        if point is None:
            self.skipped("full disk during add", "a")
            return
        try:
            inside = os.path.join(point, "full.diz")
            code, out = self.run("a", inside, "src/a.txt")
            assert code == 0, out
            code, out = self.run("a", inside, "src")
            tcode, _, out_dir = self.extract(inside)
            with open(inside, "rb") as f:
                data_end = struct.unpack_from("<i", f.read(HEADER_SIZE), 16)[0]
            self.record("full disk during add", "a", code, out, 1, "no space left",
                        tcode in (0, 1) and self.intact(out_dir, ["src/a.txt"]) and
                        os.path.getsize(inside) == data_end,
                        "the box opens; the files before the full disk extract; the box is cut back to its data")
        finally:
            subprocess.run(["umount", point])

    def file_size_limit(self):
        box = self.box("limit.diz")
        before = os.path.getsize(box)
        code, out = self.run("a", box, "src/b.bin", "src/a.txt", file_limit=before + 100000)
        tcode, _, out_dir = self.extract(box)
        self.record("a box at the largest file the system allows (RLIMIT_FSIZE)", "a", code, out, 1,
                    "can grow no larger", tcode == 0 and self.intact(out_dir, list(self.files)),
                    "the box keeps every file; the files that fit go in")

    def exfat_stick(self):
        """Names exFAT refuses, and names it cannot tell apart, extracted onto
        an exFAT stick."""
        reason = skip_reason()
        cases = ("names exFAT refuses, onto an exFAT stick", "two names that differ in case only, onto an exFAT stick",
                 "a file on the stick under another case")
        if reason:
            for case in cases:
                self.rows.append((case, "x", "-", f"skipped: {reason}", "", "skipped"))
            return
        names = {"src/man/Algorithm::Merge.3pm": b"merge\n", "src/Case.txt": b"upper\n", "src/case.txt": b"lower\n"}
        tree = os.path.join(self.work, "stick-src")
        for name, data in names.items():
            os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
            with open(os.path.join(tree, name), "wb") as f:
                f.write(data)
        box = os.path.join(self.work, "stick.diz")
        proc = subprocess.run([self.cli, "-q", "a", box, "src"], cwd=tree, capture_output=True)
        assert proc.returncode == 0, proc.stderr
        stick = Stick(Path(tempfile.mkdtemp(dir=self.work, prefix="stick-")), 64 * 1024 * 1024)
        try:
            stick.mount()
            out_dir = str(stick.mount_point)

            def holds(name, data):
                path = os.path.join(out_dir, name)
                return os.path.isfile(path) and open(path, "rb").read() == data
            code, out = self.run("x", box, "src/man", "-o", out_dir)
            self.record(cases[0], "x", code, out, 1, "written as",
                        holds("src/man/Algorithm：：Merge.3pm", names["src/man/Algorithm::Merge.3pm"]),
                        "written under the full-width look-alikes (Algorithm：：Merge.3pm), each told")
            code, out = self.run("x", box, "src/Case.txt", "src/case.txt", "-y", "-o", out_dir)
            self.record(cases[1], "x -y", code, out, 1, "case (2).txt",
                        holds("src/Case.txt", b"upper\n") and holds("src/case (2).txt", b"lower\n"),
                        "both files kept: the second as case (2).txt")
            code, out = self.run("x", box, "src/case.txt", "-o", out_dir)
            self.record(cases[2], "x", code, out, 1, "kept", holds("src/Case.txt", b"upper\n"),
                        "the file on the stick kept; both names told")
        finally:
            stick.close()

    def refused_keys(self):
        key_file = os.path.join(self.work, "readable.key")
        with open(key_file, "w") as f:
            f.write(KEY + "\n")
        os.chmod(key_file, 0o644)
        for case, name, switches, stdin, text in (
                ("an empty key for a new box", "empty-key.diz", ["a", "--encrypt"], "\n", "too short"),
                ("a key of 5 characters with --raw-key", "raw-key.diz", ["--raw-key", "a", "--encrypt"], "abcde\n",
                 "from 8 to 65"),
                ("a key file others can read", "key-file.diz", ["--key-file", key_file, "a", "--encrypt"], "",
                 "read by others")):
            path = os.path.join(self.work, name)
            code, out = self.run(*switches, path, "src", stdin=stdin)
            self.record(case, "a", code, out, 2, text, not os.path.exists(path), "no box is made")

    def terminal_escapes(self):
        name = "src/evil\x1b]0;owned\x07\x1b[2J.txt"
        with open(os.path.join(self.work, name), "wb") as f:
            f.write(b"evil\n")
        box = self.box("escapes.diz")
        os.remove(os.path.join(self.work, name))
        code, shown = self.on_terminal("l", box)
        names = "\n".join(line.split("  ")[-1] for line in shown.splitlines())   # the name column
        self.record("names with terminal escapes: list on a terminal", "l", code, names, 0, "\\x1b",
                    "\x1b" not in shown and "\x07" not in shown, "control characters shown escaped, none sent raw")

    def bidi_names(self):
        name = "src/evil\u202etxt.exe"
        with open(os.path.join(self.work, name), "wb") as f:
            f.write(b"evil\n")
        box = self.box("bidi.diz")
        os.remove(os.path.join(self.work, name))
        code, shown = self.on_terminal("l", box)
        names = "\n".join(line.split("  ")[-1] for line in shown.splitlines())
        self.record("names with bidirectional controls: list on a terminal", "l", code, names, 0, "\\u202E",
                    "\u202e" not in shown, "shown as \\u202E, so no name looks like another")

    def unanswered_questions(self):
        box = self.box("no-key.diz", "--solid", "--crypt-archive", stdin=KEY + "\n")
        before = digest(box)
        code, out = self.run("l", box)
        self.record("an encrypted solid box and no key line", "l", code, out, 2, "no key", digest(box) == before,
                    "box unchanged")
        out_dir = tempfile.mkdtemp(dir=self.work, prefix="out-")
        os.makedirs(os.path.join(out_dir, "src"))
        with open(os.path.join(out_dir, "src", "a.txt"), "wb") as f:
            f.write(b"the user's own")
        code, out = self.run("x", "--overwrite", "ask", "-o", out_dir, self.box("ask.diz"))
        with open(os.path.join(out_dir, "src", "a.txt"), "rb") as f:
            kept = f.read() == b"the user's own"
        self.record("--overwrite ask without a terminal", "x", code, out, 2, "nobody can answer", kept,
                    "the existing file is kept")

    def read_only_destination(self):
        point = self.mounted("1m")
        if point is None:
            self.skipped("a destination on a read-only file system", "x")
            return
        try:
            box = self.box("to-ro.diz")
            before = digest(box)
            subprocess.run(["mount", "-o", "remount,ro", point], check=True)
            code, out = self.run("x", "-o", point, box)
            self.record("a destination on a read-only file system", "x", code, out, 1, "read-only file system",
                        digest(box) == before and not os.listdir(point), "box unchanged; nothing written")
            code, out = self.run("x", "-o", os.path.join(point, "new"), box)
            self.record("a destination folder to be made on a read-only file system", "x", code, out, 1,
                        "read-only file system", digest(box) == before and not os.listdir(point),
                        "box unchanged; nothing written")
        finally:
            subprocess.run(["umount", point])

    def on_terminal(self, *args):
        """The exit code and what a terminal shows of the tool's run."""
        master, slave = os.openpty()
        proc = subprocess.Popen([self.cli, "-q", *args], stdin=slave, stdout=slave, stderr=slave, cwd=self.work)
        os.close(slave)
        shown = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:   # EIO: the tool has ended
                break
            if not chunk:
                break
            shown += chunk
        os.close(master)
        return proc.wait(timeout=60), shown.decode(errors="replace")

    def solid_unpacking(self):
        # 16 MiB of zeros pack into a few kilobytes; a solid box unpacks its
        # one file into the temporary folder before anything else.
        zeros = os.path.join(self.work, "zeros.bin")
        with open(zeros, "wb") as f:
            f.truncate(16 * 1024 * 1024)
        limit = 1024 * 1024
        bomb = os.path.join(self.work, "bomb.diz")
        code, out = self.run("a", "--level", "max", bomb, "zeros.bin")
        assert code == 0, out
        with open(bomb, "rb") as f:
            f.seek(24)   # ArchiveFlags
            flags = f.read(1)[0]
        self.patch(bomb, 24, bytes([flags | FLAG_SOLID]))
        code, out = self.run("l", bomb, file_limit=limit)
        self.record("a solid box whose one file is no archive (16 MiB of zeros)", "l", code, out, 2,
                    "not a valid archive", code >= 0, "unpacking stops after the first block (within a 1 MiB file limit)")
        point = self.mounted("4m")
        if point is None:
            self.skipped("a solid box larger than the free temporary space", "l")
            return
        try:
            solid = os.path.join(self.work, "big-solid.diz")
            code, out = self.run("a", "--solid", solid, "zeros.bin")
            assert code == 0, out
            # A private XDG_RUNTIME_DIR of the session would take the unpacked box instead.
            code, out = self.run("l", solid, env={"TMPDIR": point, "XDG_RUNTIME_DIR": point}, file_limit=limit)
            self.record("a solid box larger than the free temporary space", "l", code, out, 2, "no space left",
                        code >= 0 and os.path.getsize(solid) > 0,
                        "refused before unpacking (within a 1 MiB file limit); the box is kept")
        finally:
            subprocess.run(["umount", point])

    def vanishing_sources(self):
        # The first file is large and slow, so it is still being read when it
        # shrinks, and the later file vanishes before its turn.
        tree = os.path.join(self.work, "walk")
        os.makedirs(tree)
        with open(os.path.join(tree, "1-shrinks.bin"), "wb") as f:
            f.write(random.randbytes(64 * 1024 * 1024))
        for name in ("2-vanishes.txt", "3-stays.txt"):
            with open(os.path.join(tree, name), "wb") as f:
                f.write(b"stays\n")
        box = os.path.join(self.work, "walk.diz")
        proc = subprocess.Popen([self.cli, "-q", "--threads", "1", "a", "--level", "max", box, "walk"],
                                cwd=self.work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        # Once blocks of the first file are in the box, the walk has listed the folder.
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and proc.poll() is None and \
                (not os.path.exists(box) or os.path.getsize(box) < 2 * 1024 * 1024):
            time.sleep(0.01)
        # In this order: the shrinking file's failure moves the walk on at once.
        os.remove(os.path.join(tree, "2-vanishes.txt"))
        os.truncate(os.path.join(tree, "1-shrinks.bin"), 1000)
        out = proc.communicate(timeout=120)[0].decode(errors="replace")
        code = proc.returncode
        tcode, _ = self.run("t", box)
        lcode, listing = self.run("l", box)
        kept = tcode == 0 and "3-stays.txt" in listing
        self.record("a source that shrinks while it is read", "a", code, out, 1, "1-shrinks.bin", kept,
                    "the other files are stored and pass t")
        self.record("a source that vanishes during the walk", "a", code, out, 1, "2-vanishes.txt", kept,
                    "the other files are stored and pass t")

    # ------------------------------------------------------------ self-extracting programs

    def program(self, name, *sfx_options, damaged=False, command="setup.sh"):
        """name.exe holding setup.sh, which leaves ours-ran.txt in the folder it runs in; command
        runs after the extraction."""
        folder = os.path.join(self.work, "installer")
        os.makedirs(folder, exist_ok=True)
        script = os.path.join(folder, "setup.sh")
        with open(script, "wb") as f:
            f.write(b"#!/bin/sh\necho ours > ours-ran.txt\n")
        os.chmod(script, 0o755)
        box = os.path.join(self.work, name + ".diz")
        if os.path.exists(box):
            os.remove(box)
        code, out = self.run("a", "--paths", "none", box, script)
        assert code == 0, f"making {name}: {code} {out}"
        if damaged:
            pos, entry = self.entries(box)[0]
            self.patch(box, pos + 4 + len(entry.encode("gb18030")) + ENTRY_FIXED - 4 + BLOCK_HEAD + 2, b"\xAA\x55")
        code, out = self.run("sfx", box, "--run", command, *sfx_options)
        assert code == 0, f"making {name}.exe: {code} {out}"
        return box[:-len(".diz")] + ".exe"

    def plant(self, folder):
        """A setup.sh of someone else's in folder; answers the file it leaves when it runs."""
        os.makedirs(folder, exist_ok=True)
        marker = os.path.join(self.work, "planted-ran.txt")
        if os.path.exists(marker):
            os.remove(marker)
        with open(os.path.join(folder, "setup.sh"), "w") as f:
            f.write(f"#!/bin/sh\necho planted > {marker}\n")
        os.chmod(os.path.join(folder, "setup.sh"), 0o777)
        return marker

    def run_program(self, program, *args, temp):
        proc = subprocess.run([program, *args], stdin=subprocess.DEVNULL, capture_output=True, cwd=self.work,
                              env={**os.environ, "TMPDIR": temp, "LC_ALL": "C"}, timeout=60)
        return proc.returncode, (proc.stdout + proc.stderr).decode(errors="replace")

    def planted_programs(self):
        shared = os.path.join(self.work, "shared-tmp")
        marker = self.plant(shared)
        program = self.program("planted")
        code, out = self.run_program(program, temp=shared)
        ours = [os.path.join(shared, n) for n in os.listdir(shared) if n.startswith("zindora-sfx-")]
        for folder in ours:
            out = out.replace(os.path.basename(folder), "zindora-sfx-XXXXXX")
        self.record("setup.sh planted in the shared temporary folder", "box.exe", code, out, 0, "extracted to", not
                    os.path.exists(marker) and len(ours) == 1 and os.path.isfile(os.path.join(ours[0], "ours-ran.txt")),
                    "the box's own setup.sh runs, in a new folder only its user enters; the planted one never")

        program = self.program("climbing", command="../setup.sh")
        code, out = self.run_program(program, temp=shared)
        self.record("a command that climbs out of the new folder to a planted file", "box.exe", code, out, 1,
                    "not extracted by this run", not os.path.exists(marker), "the planted file is not run")

        destination = os.path.join(self.work, "dest-skip")
        marker = self.plant(destination)
        program = self.program("kept", "--overwrite", "skip")
        code, out = self.run_program(program, "-o", destination, temp=shared)
        self.record("setup.sh planted in the destination, kept by \"skip\"", "box.exe -o", code, out, 1,
                    "not extracted by this run", not os.path.exists(marker), "the planted file is not run")

        destination = os.path.join(self.work, "dest-damaged")
        marker = self.plant(destination)
        program = self.program("damaged", "--overwrite", "always", damaged=True)
        code, out = self.run_program(program, "-o", destination, temp=shared)
        self.record("setup.sh damaged in the box, a planted one in the destination", "box.exe -o", code, out, 1,
                    "not extracted by this run", not os.path.exists(marker), "the planted file is not run")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--markdown", action="store_true", help="print the table as Markdown")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="zindora-bad-input-")
    try:
        cases = Cases(os.path.abspath(args.cli), work)
        for case in (cases.wrong_key, cases.truncated, cases.header_flip, cases.entry_flip, cases.block_flip,
                     cases.hostile_names, cases.destination_attacks, cases.deep_name, cases.killed_extraction,
                     cases.not_archives, cases.read_only_folder, cases.full_disk, cases.solid_unpacking,
                     cases.vanishing_sources, cases.planted_programs, cases.refused_keys, cases.unanswered_questions,
                     cases.read_only_destination, cases.terminal_escapes, cases.bidi_names, cases.file_size_limit,
                     cases.exfat_stick):
            case()
        if args.markdown:
            print("| input | command | exit | message | nothing else lost |")
            print("|---|---|---:|---|---|")
            for row in cases.rows:
                cells = [str(cell).replace("|", "\\|") for cell in row[:5]]
                print("| " + " | ".join(re.sub(r"mnt-\w+/|stick-\w+/stick/", "", cell) for cell in cells) + " |")
        else:
            for row in cases.rows:
                print(f"{row[5]:8} {row[0]:45} {row[1]:3} exit {row[2]}  {row[3]}")
        return 1 if cases.failures else 0
    finally:
        for line in open("/proc/mounts"):
            point = line.split()[1]
            if point.startswith(work):
                subprocess.run(["umount", point])
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
