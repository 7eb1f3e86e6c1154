#!/usr/bin/env python3
"""Two zindora-cli processes on one box at the same time.

The first process is held in the middle of its work, at a point where it
holds the box: at its key prompt (standard input is a pipe that stays empty
until the test writes the key), or, through a preloaded library, right before
it renames a rebuilt box into place. Meanwhile a second process runs to its
end. Then the first one goes on.

Writers: every file a writer reported added ("added NAME") is in the box at
the end, or the second writer was refused ("Can not open"). Readers share the
box: a listing runs while a check is held.

    concurrency_test.py --cli build/bin/zindora-cli --hold-library build/tests/reliability/libhold_rename.so
"""
import argparse
import os
import platform
import shutil
import subprocess
import sys
import tempfile
import time

KEY = "concurrency key 1"
# The read system call, as /proc/PID/syscall names it.
READ_CALL = {"x86_64": "0", "aarch64": "63", "riscv64": "63", "i686": "3", "armv7l": "3"}[platform.machine()]
# Only to turn a hang into a failure; every wait ends on an event long before.
PATIENCE = 120


class Failure(Exception):
    pass


def wait_until(condition, what):
    deadline = time.monotonic() + PATIENCE
    while not condition():
        if time.monotonic() > deadline:
            raise Failure(f"gave up waiting until {what}")
        time.sleep(0.01)


def reading_standard_input(pid):
    """True while the process waits in read() on descriptor 0."""
    try:
        fields = open(f"/proc/{pid}/syscall").read().split()
    except OSError:
        return False
    return len(fields) > 1 and fields[0] == READ_CALL and int(fields[1], 16) == 0


class Box:
    def __init__(self, cli, hold_library, work):
        self.cli = cli
        self.hold_library = hold_library
        self.work = work
        # English messages, whatever the caller's language.
        self.env = dict(os.environ, LC_ALL="C")
        for name in ("first.txt", "second.txt", "old-1.txt", "old-2.txt"):
            with open(os.path.join(work, name), "w") as f:
                f.write(name * 1000)

    def run(self, *args, stdin=""):
        proc = subprocess.run([self.cli, "-q", *args], input=stdin.encode(), capture_output=True, cwd=self.work,
                              env=self.env, timeout=PATIENCE)
        return proc.returncode, proc.stdout.decode(errors="replace"), proc.stderr.decode(errors="replace")

    def start(self, args, env=None, stdin=subprocess.PIPE):
        return subprocess.Popen([self.cli, "-q", *args], stdin=stdin, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, cwd=self.work, env=env or self.env)

    def make(self, name, *options, stdin=""):
        path = os.path.join(self.work, name)
        code, out, err = self.run("a", *options, path, "old-1.txt", "old-2.txt", stdin=stdin)
        if code != 0:
            raise Failure(f"making {name}: exit {code}: {err}")
        return path

    def held_at_key_prompt(self, args, lines_before=()):
        """Starts args and returns once it waits for the key after lines_before."""
        proc = self.start(args)
        for line in lines_before:
            proc.stdin.write((line + "\n").encode())
        proc.stdin.flush()
        wait_until(lambda: reading_standard_input(proc.pid) or proc.poll() is not None, "it asks for a key")
        if proc.poll() is not None:
            raise Failure(f"{args} ended before its key prompt: {proc.stderr.read().decode()}")
        return proc, lambda: proc.communicate((KEY + "\n").encode(), timeout=PATIENCE)

    def held_at_rename(self, args, box):
        """Starts args and returns once it is about to rename a rebuilt box onto box."""
        held = os.path.join(self.work, "held")
        go = os.path.join(self.work, "go")
        os.mkfifo(go)
        env = dict(self.env, LD_PRELOAD=self.hold_library, HOLD_RENAME_TARGET=box, HOLD_RENAME_HELD=held,
                   HOLD_RENAME_GO=go,
                   ASAN_OPTIONS=":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"])))
        proc = self.start(args, env, stdin=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(held) or proc.poll() is not None, "it is about to replace the box")
        if proc.poll() is not None:
            raise Failure(f"{args} ended before replacing the box: {proc.stderr.read().decode()}")

        def release():
            with open(go, "w"):
                pass
            out, err = proc.communicate(timeout=PATIENCE)
            os.remove(held)
            os.remove(go)
            return out, err
        return proc, release

    def listing(self, box, stdin=""):
        code, out, err = self.run("l", box, stdin=stdin)
        if code != 0:
            raise Failure(f"the box does not list afterwards: exit {code}: {err}")
        return out


def added(out):
    return {line[len("added "):].strip() for line in out.splitlines() if line.startswith("added ")}


def check_writers(case, results, listing):
    """results: (name, exit code, stdout, stderr) of each writer."""
    problems = []
    for name, code, out, err in results:
        if code == 0:
            missing = {n for n in added(out) if n not in listing}
            if missing:
                problems.append(f"{name} reported {sorted(missing)} added, the box lacks them")
        elif "Can not open" not in err:
            problems.append(f"{name} failed otherwise than by being refused: exit {code}: {err.strip()}")
    if problems:
        raise Failure(f"{case}: " + "; ".join(problems))


def second_writer_while_held(box, path, held, release, case, key_lines=""):
    code, out, err = box.run("a", "-v", path, "second.txt", stdin=key_lines)
    first_out, first_err = release()
    listing = box.listing(path, stdin=key_lines)
    check_writers(case, [("the held writer", held.returncode, first_out.decode(), first_err.decode()),
                         ("the second writer", code, out, err)], listing)
    return "the second writer was refused" if code else "both writers' files are in the box"


def plain_add_during_add(box):
    path = box.make("plain.diz")
    held, release = box.held_at_key_prompt(["a", "-v", "--encrypt", path, "first.txt"])
    return second_writer_while_held(box, path, held, release, "a plain box, a second add during an add")


def solid_add_during_add(box):
    path = box.make("solid.diz", "--solid")
    held, release = box.held_at_rename(["a", "-v", path, "first.txt"], path)
    return second_writer_while_held(box, path, held, release, "a solid box, a second add while the first packs it")


def plain_add_during_delete(box):
    path = box.make("delete.diz")
    held, release = box.held_at_rename(["d", path, "old-1.txt"], path)
    return second_writer_while_held(box, path, held, release, "a plain box, an add during a delete")


def solid_add_during_delete(box):
    path = box.make("solid-delete.diz", "--solid")
    held, release = box.held_at_rename(["d", path, "old-1.txt"], path)
    return second_writer_while_held(box, path, held, release, "a solid box, an add during a delete")


def readers_share(box):
    path = box.make("shared.diz", "--encrypt", stdin=KEY + "\n")
    held, release = box.held_at_key_prompt(["t", path])
    code, out, err = box.run("l", path)
    release()
    if code != 0 or "old-2.txt" not in out:
        raise Failure(f"a listing while a check runs: exit {code}: {err.strip()}")
    if held.returncode != 0:
        raise Failure(f"the held check: exit {held.returncode}")
    return "the listing ran while the check held the box"


CASES = (plain_add_during_add, solid_add_during_add, plain_add_during_delete, solid_add_during_delete, readers_share)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--hold-library", required=True)
    args = parser.parse_args()
    failures = 0
    for case in CASES:
        work = tempfile.mkdtemp(prefix="zindora-concurrency-")
        try:
            outcome = case(Box(os.path.abspath(args.cli), os.path.abspath(args.hold_library), work))
            print(f"ok      {case.__name__}: {outcome}")
        except Failure as error:
            failures += 1
            print(f"FAILED  {case.__name__}: {error}")
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
