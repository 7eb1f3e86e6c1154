#!/usr/bin/env python3
"""Kills zindora-cli with SIGKILL at random moments and checks what is left.

Modes (each run kills one command at a moment drawn uniformly over the time an
unkilled run of the same command took):

  add      `a -v BOX tree` into a new box
  encrypt  the same with --encrypt (the key on standard input)
  append   `a -v BOX tree` into a box that already holds another folder
  delete   `d BOX PATTERN...` on a complete box
  solid    `a --solid` into a new solid box, or into an existing one

After an add is killed, the box must open (`l`; also an empty file left by a
kill right after the box was created), pass `t`, and give back every file the
CLI reported with "added NAME" (and, for append, everything it held before)
byte for byte; every file it gives back must match its source. The box then takes one more add, which must overwrite
the interrupted tail cleanly.
After a delete is killed the box is the old box or the new one, whole. After a
solid add is killed the box is absent, an empty file (killed between creating
a new box and writing its header), the old box, the empty box created when the
add started, or the complete new box.

Each run has its own seed, printed with any failure, and a failing run can be
repeated alone with --seed S --replay MODE:RUNSEED (the kill moment is a
fraction of the measured run time, so it lands near, not exactly on, the same
instruction).
"""

import argparse
import hashlib
import json
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

MODES = ("add", "encrypt", "append", "delete", "solid")
KEY = "crash test key 1"
BOX = "box.diz"
HEADER_SIZE = 273
SIGNATURE = 4664
FLAG_SOLID = 0x04

WORDS = ("archive block entry header segment solid folder stream offset key cipher "
         "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
         "incididunt ut labore et dolore magna aliqua 0 1 2 3 42 1024 65536").split()


class CheckFailure(Exception):
    """A broken promise of the box; the message says which."""


# ---------------------------------------------------------------- source trees

def text_bytes(rng, size):
    out = []
    length = 0
    while length < size:
        line = " ".join(rng.choices(WORDS, k=rng.randint(3, 14))) + "\n"
        out.append(line)
        length += len(line)
    return "".join(out).encode()[:size]


def write_tree(root, rng, folders, small, medium, large):
    """A tree of nested folders with many small files, some medium and a few
    large ones, half text and half noise, a few empty files and folders, and
    names outside ASCII."""
    subdirs = [root]
    for index in range(folders):
        parent = rng.choice(subdirs)
        name = rng.choice(["d", "data", "docs", "src", "Mixed Case", "données", "文件夹"]) + f"{index:02d}"
        subdirs.append(parent / name)
    for folder in subdirs:
        folder.mkdir(parents=True, exist_ok=True)
    (root / "empty folder").mkdir()
    (subdirs[-1] / "empty too").mkdir()

    def put(size, index):
        folder = rng.choice(subdirs)
        stem = rng.choice(["file", "note", "报告", "image", "a b", "x"]) + f"-{index:03d}"
        if rng.random() < 0.5:
            (folder / (stem + ".txt")).write_bytes(text_bytes(rng, size))
        else:
            (folder / (stem + ".bin")).write_bytes(rng.randbytes(size))

    index = 0
    for _ in range(small):
        put(rng.choice([0, 1, rng.randint(2, 4096), rng.randint(4096, 20000)]), index)
        index += 1
    for _ in range(medium):
        put(rng.randint(100 << 10, 500 << 10), index)
        index += 1
    for size in large:
        put(size, index)
        index += 1


def tree_files(root, stored_prefix):
    """Stored path -> source file, as the CLI names the files of a folder."""
    files = {}
    for path in root.rglob("*"):
        if path.is_file():
            files[stored_prefix + "/" + path.relative_to(root).as_posix()] = path
    return files


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as stream:
        for chunk in iter(lambda: stream.read(1 << 20), b""):
            digest.update(chunk)
    return digest.hexdigest()


# ---------------------------------------------------------------- the CLI

@dataclass
class Outcome:
    seconds: float
    killed: bool
    returncode: int
    stdout: str
    stderr: str


class Cli:
    def __init__(self, path, temp_folder):
        self.path = path
        self.env = dict(os.environ, TMPDIR=str(temp_folder), LC_ALL="C.UTF-8")

    def start(self, args, cwd):
        return subprocess.Popen([self.path, *args], cwd=cwd, env=self.env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def run(self, args, cwd, key_lines=0, kill_after=None):
        """Runs the CLI; with kill_after, SIGKILLs it after that many seconds
        unless it finished first."""
        began = time.monotonic()
        process = self.start(args, cwd)
        killed = False
        try:
            # The key lines wait in the pipe; a command reads one per prompt.
            stdout, stderr = process.communicate((KEY + "\n").encode() * key_lines, timeout=kill_after)
        except subprocess.TimeoutExpired:
            process.send_signal(signal.SIGKILL)
            killed = True
            stdout, stderr = process.communicate()
        return Outcome(time.monotonic() - began, killed, process.returncode,
                       stdout.decode(errors="replace"), stderr.decode(errors="replace"))

    def check(self, args, cwd, key_lines=0, accept=(0,)):
        outcome = self.run(args, cwd, key_lines)
        if outcome.returncode not in accept:
            raise CheckFailure(f"`{' '.join(args)}` exited with {outcome.returncode}: {outcome.stderr.strip()[-400:]}")
        return outcome

    def listing(self, box, cwd):
        # 1 is the documented warning code; the listing itself must still come.
        outcome = self.check(["l", "--json", str(box)], cwd, accept=(0, 1))
        return json.loads(outcome.stdout)


def added_names(stdout):
    """The files reported as stored; a line cut off by the kill does not count."""
    names = []
    for line in stdout.splitlines(keepends=True):
        if line.startswith("added ") and line.endswith("\n"):
            names.append(line[len("added "):-1])
    return names


def file_paths(entries):
    return sorted(entry["path"] for entry in entries if "efEmptyFolder" not in entry["flags"])


def read_header(box):
    """(flags, end_of_data, archive file count) read from the box's header."""
    with open(box, "rb") as stream:
        raw = stream.read(HEADER_SIZE)
    if len(raw) < HEADER_SIZE:
        raise CheckFailure(f"the box is {len(raw)} bytes long, shorter than a header")
    signature, version, _, _, end_of_data, _ = struct.unpack_from("<6i", raw, 0)
    if signature != SIGNATURE or version != 1:
        raise CheckFailure(f"no box header (signature {signature}, version {version})")
    flags = raw[24]
    (file_count,) = struct.unpack_from("<i", raw, 25)
    return flags, end_of_data, file_count


# ---------------------------------------------------------------- one run

@dataclass
class RunResult:
    mode: str
    seed: int
    killed: bool = False
    state: str = ""
    seconds: float = 0.0
    failure: str = ""
    leftovers: list = field(default_factory=list)


class Harness:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.cli_path = str(Path(args.cli).resolve())
        rng = random.Random(args.seed)
        shutil.rmtree(work / "src", ignore_errors=True)  # a reused --work folder
        self.tree_root = work / "src" / "tree"
        self.base_root = work / "src" / "base"
        self.late_root = work / "src" / "late"
        write_tree(self.tree_root, rng, folders=24, small=420, medium=14,
                   large=[rng.randint(3 << 20, 6 << 20), rng.randint(3 << 20, 6 << 20)])
        write_tree(self.base_root, rng, folders=5, small=60, medium=3, large=[1 << 20])
        write_tree(self.late_root, rng, folders=2, small=8, medium=1, large=[])
        self.sources = {**tree_files(self.tree_root, "tree"), **tree_files(self.base_root, "base"),
                        **tree_files(self.late_root, "late")}
        self.tree_names = sorted(tree_files(self.tree_root, "tree"))
        self.base_names = sorted(tree_files(self.base_root, "base"))
        self.late_names = sorted(tree_files(self.late_root, "late"))
        self.references = {}

    # -- folders

    def fresh_folder(self, name):
        folder = self.work / "runs" / name
        shutil.rmtree(folder, ignore_errors=True)
        (folder / "box").mkdir(parents=True)
        (folder / "tmp").mkdir()
        return folder

    def cli_for(self, folder):
        return Cli(self.cli_path, folder / "tmp")

    def leftovers(self, folder):
        """What a command left beside the box, in the temporary folder, and
        as empty folders there."""
        beside = sorted(p.name for p in (folder / "box").iterdir() if p.name != BOX)
        temporary = sorted(p.relative_to(folder / "tmp").as_posix() for p in (folder / "tmp").rglob("*") if p.is_file())
        folders = sorted(p.name for p in (folder / "tmp").iterdir() if p.is_dir() and not any(p.iterdir()))
        return beside, temporary, folders

    # -- references: one unkilled run of each command, which also sets its kill window

    def made_box(self, name, args, key_lines=0, start=None):
        """The box an unkilled command makes (from a copy of the box start, if
        given), made once and kept with the command's run time."""
        if name not in self.references:
            folder = self.fresh_folder("ref-" + name)
            cli = self.cli_for(folder)
            box = folder / "box" / BOX
            if start:
                shutil.copyfile(start, box)
            outcome = cli.check(args(box), folder, key_lines)
            cli.check(["t", str(box)], folder, key_lines)
            self.references[name] = {"box": box, "seconds": outcome.seconds, "sha": sha256_of(box),
                                     "listing": cli.listing(box, folder)}
        return self.references[name]

    def base_box(self, solid):
        extra = ["--solid"] if solid else []
        return self.made_box("base-solid" if solid else "base",
                             lambda box: ["a", *extra, str(box), str(self.base_root)])

    # -- checks

    def verify_extraction(self, cli, folder, box, expected_present, key_lines):
        """Extracts the box; every file must match its source, and every
        expected file must be there. Returns the stored paths extracted."""
        out = folder / "out"
        shutil.rmtree(out, ignore_errors=True)
        cli.check(["x", "-y", "-o", str(out), str(box)], folder, key_lines)
        extracted = sorted(p.relative_to(out).as_posix() for p in out.rglob("*") if p.is_file())
        for name in extracted:
            source = self.sources.get(name)
            if source is None:
                raise CheckFailure(f"extracted {name}, which was never added")
            if (out / name).read_bytes() != source.read_bytes():
                raise CheckFailure(f"{name} differs from its source after extraction")
        missing = sorted(set(expected_present) - set(extracted))
        if missing:
            raise CheckFailure(f"{len(missing)} file(s) reported or held before are missing, e.g. {missing[0]}")
        shutil.rmtree(out, ignore_errors=True)  # absent when the box held no file
        return extracted

    def verify_box(self, cli, folder, box, expected_present, key_lines):
        listing = cli.listing(box, folder)
        paths = file_paths(listing)
        if len(paths) != len(set(paths)):
            raise CheckFailure("the listing names a file twice")
        cli.check(["t", str(box)], folder, key_lines)
        extracted = self.verify_extraction(cli, folder, box, expected_present, key_lines)
        if extracted != paths:
            raise CheckFailure(f"listing has {len(paths)} files but {len(extracted)} were extracted")
        return paths

    # -- modes

    def run_add(self, mode, run_seed, result):
        rng = random.Random(run_seed)
        encrypt = mode == "encrypt" or (mode == "append" and rng.random() < 0.5)
        extra = ["--encrypt"] if encrypt else []
        key_lines = 1 if encrypt else 0
        command = lambda box: ["a", "-v", *extra, str(box), str(self.tree_root)]
        start = self.base_box(False)["box"] if mode == "append" else None
        held_before = self.base_names if start else []
        reference = self.made_box(mode + ("-crypt" if encrypt and start else ""), command, key_lines, start)
        folder = self.fresh_folder(f"{mode}-{run_seed}")
        cli = self.cli_for(folder)
        box = folder / "box" / BOX
        if start:
            shutil.copyfile(start, box)
        delay = rng.random() * reference["seconds"]
        outcome = cli.run(command(box), folder, key_lines, kill_after=delay)
        result.killed, result.seconds = outcome.killed, outcome.seconds
        reported = added_names(outcome.stdout)
        result.leftovers = self.leftovers(folder)
        if not outcome.killed:
            if outcome.returncode != 0:
                raise CheckFailure(f"the unkilled add exited with {outcome.returncode}: {outcome.stderr[-400:]}")
            if sorted(reported) != self.tree_names:
                raise CheckFailure(f"the finished add reported {len(reported)} of {len(self.tree_names)} files")
        unknown = sorted(set(reported) - set(self.tree_names))
        if unknown:
            raise CheckFailure(f"reported a file that is not in the tree: {unknown[0]}")
        if not box.exists():
            if reported or held_before:
                raise CheckFailure("the box is gone although files were reported stored")
            result.state = "no box"
            return
        size = box.stat().st_size
        if 0 < size < HEADER_SIZE:
            raise CheckFailure(f"the box was left {size} bytes long, shorter than its header")
        if size == 0:
            # Killed between creating the file and writing its header: even
            # so the box must open, as an empty one.
            if reported or held_before:
                raise CheckFailure("the box was left empty although it holds reported files")
            result.state = "empty file"
        try:
            paths = self.verify_box(cli, folder, box, held_before + reported, key_lines)
        except CheckFailure as failure:
            raise CheckFailure(f"the box was left as an empty file: {failure}" if size == 0 else str(failure)) from None
        if not outcome.killed and paths != sorted(held_before + self.tree_names):
            raise CheckFailure("the finished add does not hold every file")
        # The tail an interrupted add left beyond the data is overwritten by the next one.
        late = cli.check(["a", "-v", *extra, str(box), str(self.late_root)], folder, key_lines)
        if sorted(added_names(late.stdout)) != self.late_names:
            raise CheckFailure("the add after the kill did not report every file")
        self.verify_box(cli, folder, box, held_before + reported + self.late_names, key_lines)
        if not result.state:
            result.state = "complete" if not outcome.killed else f"{len(reported)} reported"

    def delete_patterns(self, rng):
        folders = sorted({name.split("/")[1] for name in self.tree_names if name.count("/") > 1})
        choices = [
            [f"tree/{folders[0]}"],                           # one folder
            [name for name in self.tree_names if name.endswith(".bin")][:40],  # scattered files
            [f"tree/{name}" for name in folders[1:]],         # nearly everything
        ]
        # A random tree may have a single folder or no .bin file: a set
        # without patterns is no delete at all.
        choices = [patterns for patterns in choices if patterns]
        index = rng.randrange(len(choices))
        return index, choices[index]

    def run_delete(self, run_seed, result):
        rng = random.Random(run_seed)
        index, patterns = self.delete_patterns(rng)
        command = lambda box: ["d", str(box), *patterns]
        full = self.made_box("full", lambda box: ["a", str(box), str(self.tree_root)])
        after = self.made_box(f"delete-{index}", command, start=full["box"])
        if after["listing"] == full["listing"]:
            raise CheckFailure(f"delete pattern set {index} deletes nothing")
        folder = self.fresh_folder(f"delete-{run_seed}")
        cli = self.cli_for(folder)
        box = folder / "box" / BOX
        shutil.copyfile(full["box"], box)
        outcome = cli.run(command(box), folder, kill_after=rng.random() * after["seconds"])
        result.killed, result.seconds = outcome.killed, outcome.seconds
        result.leftovers = self.leftovers(folder)
        if not outcome.killed and outcome.returncode != 0:
            raise CheckFailure(f"the unkilled delete exited with {outcome.returncode}: {outcome.stderr[-400:]}")
        if not box.exists():
            raise CheckFailure("the box is gone")
        sha = sha256_of(box)
        if sha == full["sha"]:
            result.state = "old box"
        else:
            if cli.listing(box, folder) != after["listing"]:
                raise CheckFailure("the box is neither the old box nor the new one (listing)")
            cli.check(["t", str(box)], folder)
            result.state = "new box" if sha == after["sha"] else "new box, other bytes"
        if not outcome.killed and result.state == "old box":
            raise CheckFailure("the finished delete left the old box")
        unexplained = [name for name in result.leftovers[0] if not name.startswith("~" + BOX + "-")]
        if unexplained:
            raise CheckFailure(f"unexpected file beside the box: {unexplained[0]}")

    def run_solid(self, run_seed, result):
        rng = random.Random(run_seed)
        grow = rng.random() < 0.5
        command = lambda box: ["a", "-v", "--solid", str(box), str(self.tree_root)]
        old = self.base_box(True) if grow else None
        start = old["box"] if grow else None
        reference = self.made_box("solid-grow" if grow else "solid-new", command, start=start)
        folder = self.fresh_folder(f"solid-{run_seed}")
        cli = self.cli_for(folder)
        box = folder / "box" / BOX
        if grow:
            shutil.copyfile(start, box)
        outcome = cli.run(command(box), folder, kill_after=rng.random() * reference["seconds"])
        result.killed, result.seconds = outcome.killed, outcome.seconds
        result.leftovers = self.leftovers(folder)
        reported = added_names(outcome.stdout)
        if not outcome.killed and outcome.returncode != 0:
            raise CheckFailure(f"the unkilled solid add exited with {outcome.returncode}: {outcome.stderr[-400:]}")
        held_before = self.base_names if grow else []
        everything = sorted(held_before + self.tree_names)
        if not box.exists():
            if grow or reported:
                raise CheckFailure("the box is gone")
            result.state = "no box"
            return
        if grow and sha256_of(box) == old["sha"]:
            if reported:
                raise CheckFailure("files were reported stored, but the box is the old one")
            result.state = "old box"
            return
        if not grow and box.stat().st_size == 0:
            # Killed between creating the file and writing its header, as an
            # add can be; the next add makes a box of it.
            if reported:
                raise CheckFailure("the box was left empty although files were reported stored")
            result.state = "empty file"
            return
        flags, end_of_data, file_count = read_header(box)
        if not flags & FLAG_SOLID:
            raise CheckFailure("the box lost its solid flag")
        if not grow and file_count == 0:
            # Created when the add began; the files go in only when it is packed.
            if reported or end_of_data != HEADER_SIZE or box.stat().st_size != HEADER_SIZE:
                raise CheckFailure("an empty solid box that is not a bare header")
            result.state = "empty box"
            # Opening packs an empty inner archive into it; it must still open and test.
            if file_paths(cli.listing(box, folder)):
                raise CheckFailure("the empty solid box lists files")
            cli.check(["t", str(box)], folder)
            return
        paths = self.verify_box(cli, folder, box, everything, 0)
        if paths != everything:
            raise CheckFailure("the solid box is neither old nor complete")
        # The lines come after the rename, so a kill while they are printed
        # cuts the report short; but every name printed must be in the box.
        if not set(reported) <= set(paths):
            raise CheckFailure("a killed solid add reported a file the box lacks")
        result.state = "new box"

    def run(self, mode, run_seed, result):
        if mode == "delete":
            self.run_delete(run_seed, result)
        elif mode == "solid":
            self.run_solid(run_seed, result)
        else:
            self.run_add(mode, run_seed, result)


# ---------------------------------------------------------------- driver

def run_one(harness, mode, run_seed, keep):
    result = RunResult(mode, run_seed)
    try:
        harness.run(mode, run_seed, result)
    except CheckFailure as failure:
        result.state, result.failure = "FAILED", str(failure)
    folder = harness.work / "runs" / f"{mode}-{run_seed}"
    # A failure before the run made its folder leaves nothing to keep.
    if result.failure and keep and folder.exists():
        kept = harness.args.keep_root / f"{mode}-{run_seed}"
        shutil.rmtree(kept, ignore_errors=True)
        shutil.copytree(folder, kept, symlinks=True)
        result.failure += f" (kept in {kept})"
    shutil.rmtree(folder, ignore_errors=True)
    return result


def summarise(results, elapsed, seed, cli):
    # killed: the kill came while the command ran; finished: it had ended first.
    print(f"\n{'mode':8} {'runs':>5} {'killed':>7} {'finished':>9} {'failed':>7} {'seconds':>8}  outcomes")
    for mode in MODES:
        rows = [r for r in results if r.mode == mode]
        if not rows:
            continue
        states = {}
        for row in rows:
            key = row.state if not row.state.endswith(" reported") else "partial" if row.state != "0 reported" else "nothing reported"
            states[key] = states.get(key, 0) + 1
        beside, temporary, folders = (sum(1 for row in rows if row.leftovers and row.leftovers[kind]) for kind in range(3))
        killed = sum(1 for row in rows if row.killed)
        failed = sum(1 for row in rows if row.failure)
        seconds = sum(row.seconds for row in rows)
        outcome_text = ", ".join(f"{count} {state}" for state, count in sorted(states.items()))
        print(f"{mode:8} {len(rows):5} {killed:7} {len(rows) - killed:9} {failed:7} {seconds:8.1f}  {outcome_text}")
        print(f"{'':8} left: files beside the box after {beside} run(s), files in the temporary folder after "
              f"{temporary}, empty folders there after {folders}")
    failures = [r for r in results if r.failure]
    print(f"\n{len(results)} runs, {len(failures)} failed, {elapsed:.0f} s, seed {seed}")
    for row in failures:
        print(f"FAILED {row.mode} run seed {row.seed}: {row.failure}\n"
              f"  replay: {sys.argv[0]} --cli {cli} --seed {seed} --replay {row.mode}:{row.seed}")
    return failures


def leftover_examples(results):
    examples = {}
    for row in results:
        for where, names in zip(("beside the box", "temporary folder", "temporary folder (empty folder)"),
                                row.leftovers or ([], [], [])):
            for name in names:
                examples.setdefault((row.mode, where), name)
    for (mode, where), name in sorted(examples.items()):
        print(f"left by {mode} in the {where}: e.g. {name}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=200, help="runs per mode (default 200)")
    parser.add_argument("--seed", type=int, default=None, help="seed of the trees and the runs (default: random)")
    parser.add_argument("--cli", default=str(Path(__file__).resolve().parents[2] / "build" / "bin" / "zindora-cli"),
                        help="the zindora-cli to test")
    parser.add_argument("--keep", action="store_true", help="keep the folder of each failing run")
    parser.add_argument("--modes", default=",".join(MODES), help="comma-separated subset of " + ", ".join(MODES))
    parser.add_argument("--replay", metavar="MODE:RUNSEED", help="repeat one run of an earlier report")
    parser.add_argument("--work", help="working folder (default: a new temporary folder, removed at the end)")
    args = parser.parse_args()
    if args.seed is None:
        args.seed = random.randrange(1 << 31)
    modes = [mode for mode in args.modes.split(",") if mode]
    if any(mode not in MODES for mode in modes):
        parser.error("unknown mode in --modes")
    if not os.access(args.cli, os.X_OK):
        parser.error(f"no executable zindora-cli at {args.cli}")
    plan = []
    if args.replay:
        mode, run_seed = args.replay.split(":")
        plan.append((mode, int(run_seed)))
    else:
        rng = random.Random(args.seed)
        plan = [(mode, rng.randrange(1 << 31)) for mode in modes for _ in range(args.runs)]

    work = Path(args.work) if args.work else Path(tempfile.mkdtemp(prefix="zindora-crash-"))
    args.keep_root = Path.cwd() / "crash-test-failures"
    began = time.monotonic()
    results = []
    harness = None
    try:
        harness = Harness(args, work)
        for number, (mode, run_seed) in enumerate(plan, 1):
            result = run_one(harness, mode, run_seed, args.keep)
            results.append(result)
            if result.failure or number % 25 == 0:
                print(f"[{number}/{len(plan)}] {mode} {run_seed}: {result.state} {result.failure}", flush=True)
    except (OSError, subprocess.SubprocessError) as error:
        # The harness itself broke (the CLI replaced mid-run, a full disk): report what ran.
        print(f"stopped after {len(results)} runs: {error}", flush=True)
        results.append(RunResult("harness", 0, state="FAILED", failure=str(error)))
    finally:
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)
    failures = summarise(results, time.monotonic() - began, args.seed, args.cli)
    if harness:
        print("unkilled run times (the kill windows): " +
              ", ".join(f"{name} {ref['seconds']:.2f} s" for name, ref in sorted(harness.references.items())))
    leftover_examples(results)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
