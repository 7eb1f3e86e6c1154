#!/usr/bin/env python3
"""Rebuilds the box as a power cut during `zindora-cli a` would leave it, and checks it.

Each scenario runs one real `a` with the write_journal library preloaded,
which records every change made to the box in order: the content before the
run, opens, writes, truncations and pushes to the device (fdatasync of the box,
fsync of its folder). From the journal the box is rebuilt as it would stand
after a power cut at every write boundary:

  in order  every operation up to the cut reached the device;
  lost      only the operations up to the last push before the cut are
            certain; of the later ones each write is kept, dropped or torn
            (some of its 512-byte sectors kept), several seeded variants
            per cut.

A box that was created but whose creation was not pushed yet may also be
lost or left empty by a cut: that counts as "no box". Every other image must
open, and every file counted by the box as it stood at the last push (found
by listing the in-order image at that push) must extract byte for byte. In
order nothing may be damaged; after a lost write the entries written after
the last push may be reported as damaged (never under --flush file, which
pushes before every header rewrite), but a file given out without an error
must match its source.

The journal must also show the pushes the --flush policy promises: one at
the end; with `file` one before every header rewrite; with `interval` some
midway through a run of several seconds, also on a machine whose monotonic
clock has passed 2^31 ms or passes it during the run; with `operation` none
midway; and the folder of a new box pushed before its first file is written.

A failure prints the seed, scenario, cut and variant, and keeps the journal
and the image; `--replay SCENARIO:CUT:VARIANT --journal KEPT` checks that
one image again and shows what the CLI said.
"""

import argparse
import hashlib
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field
from pathlib import Path

KEY = "power cut key 17"
BLOCK_SIZE = 4096
SECTOR = 512
O_TRUNC = 0o1000  # Linux
IN_ORDER = 0      # variant number of the in-order image; lost-write variants count from 1

WORDS = ("archive block entry header segment folder stream offset key cipher power cut push "
         "lorem ipsum dolor sit amet consectetur adipiscing elit 0 1 2 3 42 4096").split()


@dataclass(frozen=True)
class Scenario:
    name: str
    existing: bool  # add to a box that already holds files
    encrypt: bool
    policy: str     # --flush
    quick: bool     # part of the default run; --full runs them all
    delay_us: int = 0  # pause after each write, so that the run spans interval pushes
    # Milliseconds the monotonic clock shows when the run starts, to run as on
    # a machine up for that long; 32-bit tick counts turn negative at 2^31.
    clock_at: int = None


# The quick ones cover a new box and an added-to one, plain and encrypted,
# and each policy.
SCENARIOS = (
    Scenario("new-file", False, False, "file", True),
    Scenario("new-crypt-file", False, True, "file", False),
    Scenario("add-file", True, False, "file", False),
    Scenario("add-crypt-file", True, True, "file", True),
    Scenario("new-interval", False, False, "interval", False, 15000),
    Scenario("add-crypt-interval", True, True, "interval", True, 15000),
    Scenario("add-interval-late-clock", True, False, "interval", True, 15000, (1 << 31) + 60_000),
    Scenario("new-interval-clock-wrap", False, False, "interval", False, 15000, (1 << 31) - 700),
    Scenario("new-operation", False, False, "operation", True),
    Scenario("add-operation", True, False, "operation", False),
)


class CheckFailure(Exception):
    """A broken promise; the message says which."""


# ---------------------------------------------------------------- source trees

def text_bytes(rng, size):
    text = ""
    while len(text) < size:
        text += " ".join(rng.choices(WORDS, k=rng.randint(3, 12))) + "\n"
    return text.encode()[:size]


def write_tree(root, rng, sizes):
    """Files of the given sizes, half text and half noise, in a few nested
    folders, with names outside ASCII and an empty folder."""
    folders = [root, root / "docs", root / "docs" / "données", root / "数据"]
    for folder in folders:
        folder.mkdir(parents=True, exist_ok=True)
    (root / "empty").mkdir()
    for index, size in enumerate(sizes):
        stem = rng.choice(["file", "note", "报告", "a b"]) + f"-{index:02d}"
        if index % 2 == 0:
            (rng.choice(folders) / (stem + ".txt")).write_bytes(text_bytes(rng, size))
        else:
            (rng.choice(folders) / (stem + ".bin")).write_bytes(rng.randbytes(size))


def tree_sizes(rng, small, medium, large):
    """Small files of one block or less, medium ones of a few blocks and
    large ones of many."""
    sizes = [rng.choice([0, 1, rng.randint(2, 1500), rng.randint(1500, BLOCK_SIZE)]) for _ in range(small)]
    sizes += [rng.randint(BLOCK_SIZE + 1, 4 * BLOCK_SIZE) for _ in range(medium)]
    sizes += [rng.randint(6 * BLOCK_SIZE, 12 * BLOCK_SIZE) for _ in range(large)]
    return sizes


def digests_of(root, stored_prefix):
    """Stored path -> SHA-256 of every file below root, named as the CLI stores them."""
    return {f"{stored_prefix}/{path.relative_to(root).as_posix()}": sha256(path.read_bytes())
            for path in root.rglob("*") if path.is_file()}


def sha256(data):
    return hashlib.sha256(data).hexdigest()


# ---------------------------------------------------------------- the journal

@dataclass
class Operation:
    kind: str        # O open, W write, T truncate, F push of the box, D push of its folder
    value: int = 0   # open flags, write offset or new length
    data: bytes = b""


def read_journal(path):
    """(content before the run or None when the box did not exist, operations)."""
    raw = Path(path).read_bytes()
    initial, operations, position = None, [], 0
    while position < len(raw):
        kind = chr(raw[position])
        value, length = struct.unpack_from("<QQ", raw, position + 1)
        position += 17
        data = raw[position:position + length] if kind in "IW" else b""
        position += len(data)
        if kind == "I":
            initial = data if value else None
        else:
            operations.append(Operation(kind, value, data))
    return initial, operations


class BoxImage:
    """The box's bytes and whether its name exists, as operations reach the device."""

    def __init__(self, initial):
        self.exists = initial is not None
        self.data = bytearray(initial or b"")

    def apply(self, operation):
        if operation.kind == "O":
            self.exists = True
            if operation.value & O_TRUNC:
                self.data.clear()
        elif operation.kind == "W":
            self.write(operation.value, operation.data)
        elif operation.kind == "T":
            del self.data[operation.value:]
            self.data.extend(bytes(operation.value - len(self.data)))

    def write(self, offset, data):
        if len(self.data) < offset:
            self.data.extend(bytes(offset - len(self.data)))
        self.data[offset:offset + len(data)] = data

    def snapshot(self):
        return bytes(self.data) if self.exists else None


def torn_pieces(operation):
    """A write cut at the 512-byte sector boundaries it spans."""
    start, end = operation.value, operation.value + len(operation.data)
    cuts = [start] + list(range((start // SECTOR + 1) * SECTOR, end, SECTOR)) + [end]
    return [(low, operation.data[low - start:high - start]) for low, high in zip(cuts, cuts[1:])]


class Replay:
    """Images of one recorded run. Index i stands for "after operation i"."""

    def __init__(self, initial, operations):
        self.initial = initial
        self.operations = operations
        image = BoxImage(initial)
        self.prefixes, self.pushes, self.folder_pushed = [], [], []
        for index, operation in enumerate(operations):
            image.apply(operation)
            self.prefixes.append(image.snapshot())
            self.pushes.append(index if operation.kind == "F" else self.pushes[-1] if self.pushes else -1)
            self.folder_pushed.append(operation.kind == "D" or bool(self.folder_pushed and self.folder_pushed[-1]))
        self.final = image.snapshot()

    def in_order(self, cut):
        return self.prefixes[cut] if cut >= 0 else self.initial

    def last_push(self, cut):
        """Index of the last push of the box at or before cut, -1 if none."""
        return self.pushes[cut] if cut >= 0 else -1

    def name_durable(self, cut):
        return self.initial is not None or (cut >= 0 and self.folder_pushed[cut])

    def creation_pushed(self, cut):
        """True once the box is certain to be there, with its header, after a cut."""
        durable = self.in_order(self.last_push(cut))
        return self.name_durable(cut) and bool(durable)

    def lost_writes(self, cut, rng):
        """The box after a cut that kept what was pushed and some of the rest."""
        pushed = self.last_push(cut)
        image = BoxImage(self.in_order(pushed))
        for operation in self.operations[pushed + 1:cut + 1]:
            if operation.kind == "O":
                image.apply(operation)
            elif operation.kind == "T" and rng.random() < 0.5:
                image.apply(operation)
            elif operation.kind == "W":
                fate = rng.random()
                pieces = torn_pieces(operation)
                if fate < 0.45:
                    image.apply(operation)
                elif fate < 0.75 and len(pieces) > 1:
                    for offset, data in pieces:
                        if rng.random() < 0.5:
                            image.write(offset, data)
        if not self.name_durable(cut) and rng.random() < 0.5:
            return None  # the name never reached the device
        return image.snapshot()


def journal_shape_faults(scenario, replay):
    """What the run broke of the flush policy's promises about the order of
    pushes and writes (a list of messages), and how many pushes it made."""
    operations = replay.operations
    faults = []
    if not operations or operations[-1].kind != "F":
        faults.append("the run did not end with a push of the box")
    header_writes = [i for i, op in enumerate(operations) if op.kind == "W" and op.value == 0]
    data_writes = [i for i, op in enumerate(operations) if op.kind == "W" and op.value != 0]
    pushes = [i for i, op in enumerate(operations) if op.kind == "F"]
    if not scenario.existing:
        folder_pushes = [i for i, op in enumerate(operations) if op.kind == "D"]
        if not folder_pushes or not data_writes or folder_pushes[0] > data_writes[0]:
            faults.append("the new box's folder was not pushed before the first file was written")
    first_data, last_data = (data_writes[0], data_writes[-1]) if data_writes else (0, 0)
    middle_pushes = [i for i in pushes if first_data < i < last_data]
    if scenario.policy == "file":
        for index in header_writes:
            earlier = [i for i in data_writes if i < index]
            if earlier and not any(earlier[-1] < i < index for i in pushes):
                faults.append(f"operation {index}: the header was rewritten before the file it counts was pushed")
                break
    elif scenario.policy == "interval" and not middle_pushes:
        faults.append("a run of several seconds under the interval policy was never pushed midway")
    elif scenario.policy == "operation" and middle_pushes:
        faults.append(f"the operation policy pushed midway (operation {middle_pushes[0]})")
    return faults, len(pushes)


# ---------------------------------------------------------------- the CLI

@dataclass
class Verdict:
    """What the CLI made of one image (None: no box file there)."""
    present: bool
    size: int = 0
    extract_code: int = 0
    extract_error: str = ""
    extracted: dict = field(default_factory=dict)  # stored path -> SHA-256
    info_code: int = 0
    info_error: str = ""
    listing: list = None                           # `l` and `info` only for the images at a push
    header: dict = None


class Cli:
    def __init__(self, path, work):
        self.path = path
        self.work = work
        (work / "tmp").mkdir(parents=True, exist_ok=True)
        self.env = dict(os.environ, TMPDIR=str(work / "tmp"), LC_ALL="C.UTF-8")
        self.counter = 0

    def run(self, args, cwd, env=None):
        # Keys are read one line per prompt from standard input.
        process = subprocess.run([self.path, *args], cwd=cwd, env=env or self.env, input=(KEY + "\n").encode() * 4,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
        return process.returncode, process.stdout.decode(errors="replace"), process.stderr.decode(errors="replace")

    def evaluate(self, image, with_listing):
        if image is None:
            return Verdict(present=False)
        folder = Path(tempfile.mkdtemp(prefix="image-", dir=self.work))
        try:
            box = folder / "box.diz"
            box.write_bytes(image)
            verdict = Verdict(present=True, size=len(image))
            if with_listing:
                code, out, err = self.run(["l", "--json", str(box)], folder)
                verdict.listing = json.loads(out) if code in (0, 1) else None
                verdict.info_error = err.strip()
                code, out, _ = self.run(["info", "--json", str(box)], folder)
                verdict.header = json.loads(out) if code in (0, 1) else None
            out_folder = folder / "out"
            verdict.extract_code, _, verdict.extract_error = self.run(["x", "-y", "-o", str(out_folder), str(box)], folder)
            verdict.extract_error = verdict.extract_error.strip()
            if out_folder.exists():
                verdict.extracted = {path.relative_to(out_folder).as_posix(): sha256(path.read_bytes())
                                     for path in out_folder.rglob("*") if path.is_file()}
            if verdict.extract_code != 0:
                verdict.info_code, _, verdict.info_error = self.run(["info", str(box)], folder)
            return verdict
        finally:
            shutil.rmtree(folder, ignore_errors=True)


def listed_files(listing):
    return {entry["path"] for entry in listing if not entry["empty_folder"]}


# ---------------------------------------------------------------- one scenario

@dataclass
class Figures:
    operations: int = 0
    pushes: int = 0
    images: int = 0
    in_order: int = 0
    lost: int = 0
    distinct: int = 0
    no_box: int = 0
    damaged: int = 0       # images whose later entries were reported damaged
    bad_given_out: int = 0  # damaged files still written out, with an error reported
    bad_example: str = ""
    seconds: float = 0.0
    failures: list = field(default_factory=list)


class Harness:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.cli = Cli(args.cli, work)
        rng = random.Random(args.seed)
        self.tree = work / "src" / "tree"
        self.base = work / "src" / "base"
        small, medium, large = (50, 10, 4) if args.full else (16, 2, 2)
        write_tree(self.tree, rng, tree_sizes(rng, small, medium, large))
        write_tree(self.base, rng, tree_sizes(rng, 5, 2, 0))
        self.sources = {**digests_of(self.tree, "tree"), **digests_of(self.base, "base")}
        self.base_box = work / "base.diz"
        code, _, err = self.cli.run(["a", "--block-size", str(BLOCK_SIZE), str(self.base_box), str(self.base)], work)
        if code != 0:
            raise CheckFailure(f"could not make the box to add to: {err.strip()}")
        self.verdicts = {}

    def record(self, scenario):
        """Runs the scenario's add under the journal; returns the journal's path."""
        folder = self.work / "runs" / scenario.name
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        box, journal = folder / "box.diz", folder / "journal"
        if scenario.existing:
            shutil.copyfile(self.base_box, box)
        env = dict(self.cli.env, LD_PRELOAD=self.args.journal_library, WRITE_JOURNAL_TARGET=str(box),
                   WRITE_JOURNAL_FILE=str(journal), WRITE_JOURNAL_DELAY_US=str(scenario.delay_us),
                   ASAN_OPTIONS=":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"])))
        if scenario.clock_at is not None:
            now = int(time.clock_gettime(time.CLOCK_MONOTONIC) * 1000)
            env["WRITE_JOURNAL_CLOCK_SHIFT_MS"] = str((scenario.clock_at - now) % (1 << 32))
        args = ["--flush", scenario.policy, "a", "--block-size", str(BLOCK_SIZE),
                *(["--encrypt"] if scenario.encrypt else []), str(box), str(self.tree)]
        code, _, err = self.cli.run(args, folder, env)
        if code != 0:
            raise CheckFailure(f"the recorded add failed with {code}: {err.strip()[-400:]}")
        initial, operations = read_journal(journal)
        if Replay(initial, operations).final != box.read_bytes():
            raise CheckFailure("the replayed journal differs from the box the run left: a change was not recorded")
        return journal

    def unknown(self, image, with_listing):
        """The cache key of an image the CLI has not yet looked at as asked, else None."""
        key = "absent" if image is None else sha256(image)
        known = self.verdicts.get(key)
        return key if known is None or (with_listing and known.present and known.listing is None) else None

    def verdict(self, image, with_listing=False):
        key = self.unknown(image, with_listing)
        if key is not None:
            self.verdicts[key] = self.cli.evaluate(image, with_listing)
        return self.verdicts["absent" if image is None else sha256(image)]

    def evaluate_all(self, images, with_listing=False):
        """Runs the CLI on the images not seen yet, in parallel; returns how many."""
        missing = {}
        for image in images:
            key = self.unknown(image, with_listing)
            if key is not None:
                missing[key] = image
        with ThreadPoolExecutor(max_workers=self.args.jobs) as pool:
            verdicts = pool.map(lambda image: self.cli.evaluate(image, with_listing), missing.values())
            self.verdicts.update(zip(missing, verdicts))
        return len(missing)

    def counted_at_push(self, replay, cut):
        """Stored paths of the files the box held at the last push before cut."""
        if not replay.creation_pushed(cut):
            return set()
        verdict = self.verdict(replay.in_order(replay.last_push(cut)), with_listing=True)
        if verdict.listing is None or verdict.header is None:
            raise CheckFailure(f"the box as pushed at operation {replay.last_push(cut)} does not list: "
                               f"{verdict.info_error[-300:]}")
        counted = verdict.header["archive_info"]["file_count"]
        if counted != len(verdict.listing):
            raise CheckFailure(f"the box as pushed at operation {replay.last_push(cut)} counts {counted} entries "
                               f"in its header but lists {len(verdict.listing)}")
        return listed_files(verdict.listing)

    def check_image(self, scenario, replay, cut, variant, image, figures):
        """Raises CheckFailure when the image breaks a promise."""
        counted = self.counted_at_push(replay, cut)
        verdict = self.verdict(image)
        if not verdict.present or verdict.size == 0:
            if replay.creation_pushed(cut):
                raise CheckFailure("the box is gone or empty although its creation was pushed")
            figures.no_box += 1
            return
        if verdict.extract_code != 0 and verdict.info_code != 0:
            raise CheckFailure(f"the box does not open: {verdict.info_error[-300:]}")
        if verdict.extract_code != 0:
            if variant == IN_ORDER:
                raise CheckFailure(f"extraction failed with every write in place: {verdict.extract_error[-300:]}")
            if scenario.policy == "file":
                # Each header rewrite follows a push, so it never counts a write that can be lost.
                raise CheckFailure(f"damaged after lost writes under the file policy: {verdict.extract_error[-300:]}")
            figures.damaged += 1
        for path, digest in verdict.extracted.items():
            if self.sources.get(path) == digest:
                continue
            if path not in self.sources:
                raise CheckFailure(f"extracted {path}, which was never added")
            if path in counted or verdict.extract_code == 0:
                raise CheckFailure(f"{path} was given out with other content than its source")
            figures.bad_given_out += 1
            figures.bad_example = figures.bad_example or f"{scenario.name}:{cut}:{variant} ({path})"
        missing = sorted(path for path in counted if path not in verdict.extracted)
        if missing:
            raise CheckFailure(f"{len(missing)} file(s) counted at the last push were not extracted, e.g. {missing[0]}"
                               f" ({verdict.extract_error[-200:]})")

    def images_of(self, replay, scenario, cuts, variants):
        """(cut, variant, image) for every check of the scenario."""
        for cut in cuts:
            yield cut, IN_ORDER, replay.in_order(cut)
            has_unpushed = any(op.kind in "WT" for op in replay.operations[replay.last_push(cut) + 1:cut + 1])
            if has_unpushed or not replay.name_durable(cut):
                for variant in range(1, variants + 1):
                    rng = random.Random(f"{self.args.seed}:{scenario.name}:{cut}:{variant}")
                    yield cut, variant, replay.lost_writes(cut, rng)

    def run_scenario(self, scenario, journal=None, only=None):
        began = time.monotonic()
        figures = Figures()
        try:
            journal = journal or self.record(scenario)
            replay = Replay(*read_journal(journal))
            figures.operations = len(replay.operations)
            if replay.final is None:
                raise CheckFailure("the journal leaves no box")
            faults, figures.pushes = journal_shape_faults(scenario, replay)
            figures.failures += [(None, None, fault, None) for fault in faults]
            cuts = [only[0]] if only else range(len(replay.operations))
            checks = [check for check in self.images_of(replay, scenario, cuts, self.args.variants)
                      if not only or check[1] == only[1]]
            pushed = {replay.in_order(replay.last_push(cut)) for cut in cuts if replay.creation_pushed(cut)}
            figures.distinct = self.evaluate_all(pushed, with_listing=True)
            figures.distinct += self.evaluate_all(image for _, _, image in checks)
            expected = set(self.sources) if scenario.existing else set(digests_of(self.tree, "tree"))
            final = self.verdict(replay.final)
            if final.extract_code != 0 or set(final.extracted) != expected:
                figures.failures.append((None, None, "the finished add does not give back exactly the files added "
                                         f"and held before: {final.extract_error[-300:]}", replay.final))
            for cut, variant, image in checks:
                figures.images += 1
                if variant == IN_ORDER:
                    figures.in_order += 1
                else:
                    figures.lost += 1
                try:
                    self.check_image(scenario, replay, cut, variant, image, figures)
                except CheckFailure as failure:
                    figures.failures.append((cut, variant, str(failure), image))
        except CheckFailure as failure:
            figures.failures.append((None, None, str(failure), None))
        figures.seconds = time.monotonic() - began
        return figures, journal


# ---------------------------------------------------------------- driver

def keep_failure(args, scenario, journal, cut, variant, image):
    folder = args.keep / f"{scenario.name}-{args.seed}"
    folder.mkdir(parents=True, exist_ok=True)
    if journal and Path(journal).exists() and not (folder / "journal").exists():
        shutil.copyfile(journal, folder / "journal")
    if image is not None:
        (folder / f"image-{cut}-{variant}.diz").write_bytes(image)
    return folder


def show_replay(harness, scenario, journal, cut, variant):
    """Prints what the CLI says about one image."""
    replay = Replay(*read_journal(journal))
    image = dict(((c, v), i) for c, v, i in harness.images_of(replay, scenario, [cut], max(variant, 1)))[(cut, variant)]
    print(f"operation {cut}: {replay.operations[cut].kind} at {replay.operations[cut].value}, "
          f"last push at {replay.last_push(cut)}, creation pushed: {replay.creation_pushed(cut)}")
    if image is None:
        print("image: no box file")
        return
    folder = harness.work / "replay"
    folder.mkdir(exist_ok=True)
    box = folder / "box.diz"
    box.write_bytes(image)
    print(f"image: {len(image)} bytes in {box}")
    for args in (["info", str(box)], ["l", str(box)], ["x", "-y", "-o", str(folder / "out"), str(box)]):
        code, out, err = harness.cli.run(args, folder)
        print(f"$ zindora-cli {' '.join(args)}  -> {code}\n{out}{err}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True, help="the zindora-cli to test")
    parser.add_argument("--journal-library", required=True, help="the write_journal library to preload")
    parser.add_argument("--seed", type=int, default=None, help="seed of the tree and the variants (default: random)")
    parser.add_argument("--full", action="store_true", help="a larger tree and more variants per cut")
    parser.add_argument("--variants", type=int, default=None, help="lost-write variants per cut (default 2, --full 10)")
    parser.add_argument("--scenarios", help="comma-separated list (default: the quick ones, --full: all of "
                        + ", ".join(s.name for s in SCENARIOS) + ")")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1, help="CLI runs at once")
    parser.add_argument("--replay", metavar="SCENARIO:CUT:VARIANT", help="check one image of a kept journal again")
    parser.add_argument("--journal", help="the kept journal to replay (instead of recording the run again)")
    parser.add_argument("--keep", type=Path, default=Path.cwd() / "power-cut-failures",
                        help="where the journal and image of a failure are kept")
    args = parser.parse_args()
    args.seed = random.randrange(1 << 31) if args.seed is None else args.seed
    args.variants = args.variants if args.variants is not None else 10 if args.full else 2
    args.journal_library = str(Path(args.journal_library).resolve())
    args.cli = str(Path(args.cli).resolve())
    by_name = {scenario.name: scenario for scenario in SCENARIOS}
    if args.replay:
        names = [args.replay.split(":")[0]]
    elif args.scenarios:
        names = [name for name in args.scenarios.split(",") if name]
    else:
        names = [scenario.name for scenario in SCENARIOS if scenario.quick or args.full]
    if any(name not in by_name for name in names):
        parser.error("unknown scenario; known: " + ", ".join(by_name))

    work = Path(tempfile.mkdtemp(prefix="zindora-power-cut-"))
    began = time.monotonic()
    try:
        harness = Harness(args, work)
        if args.replay:
            _, cut, variant = args.replay.split(":")
            scenario = by_name[names[0]]
            journal = args.journal or harness.record(scenario)
            show_replay(harness, scenario, journal, int(cut), int(variant))
            figures, _ = harness.run_scenario(scenario, journal, (int(cut), int(variant)))
            for _, _, message, _ in figures.failures:
                print(f"FAILED: {message}")
            return 1 if figures.failures else 0
        return report(args, harness, [by_name[name] for name in names], began)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def report(args, harness, scenarios, began):
    print(f"{'scenario':24} {'ops':>5} {'pushes':>6} {'images':>7} {'in order':>8} {'lost':>6} {'distinct':>8} "
          f"{'no box':>6} {'damaged':>7} {'bad out':>7} {'failed':>6} {'seconds':>7}")
    failures = []
    for scenario in scenarios:
        figures, journal = harness.run_scenario(scenario)
        print(f"{scenario.name:24} {figures.operations:5} {figures.pushes:6} {figures.images:7} {figures.in_order:8} "
              f"{figures.lost:6} {figures.distinct:8} {figures.no_box:6} {figures.damaged:7} "
              f"{figures.bad_given_out:7} {len(figures.failures):6} {figures.seconds:7.1f}", flush=True)
        if figures.bad_example:
            print(f"{'':24} bad out e.g. --replay {figures.bad_example}")
        for cut, variant, message, image in figures.failures:
            failures.append((scenario, cut, variant, message, keep_failure(args, scenario, journal, cut, variant, image)))
    print("no box: created box lost or empty before its creation was pushed; damaged: later entries reported "
          "damaged after lost writes;\nbad out: damaged files written out by an extraction that reported an error")
    print(f"\n{len(failures)} failure(s), {time.monotonic() - began:.0f} s, seed {args.seed}, "
          f"{args.variants} lost-write variant(s) per cut")
    for scenario, cut, variant, message, kept in failures[:40]:
        where = f" at cut {cut}, variant {variant}" if cut is not None else ""
        print(f"FAILED {scenario.name}{where}: {message}\n  kept in {kept}\n"
              f"  replay: {sys.argv[0]} --cli {args.cli} --journal-library {args.journal_library} --seed {args.seed}"
              + (" --full" if args.full else "")
              + (f" --replay {scenario.name}:{cut}:{variant} --journal {kept / 'journal'}" if cut is not None else
                 f" --scenarios {scenario.name}"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
