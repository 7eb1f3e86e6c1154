#!/usr/bin/env python3
"""The box on a real exFAT stick: an image file on a loop device, formatted
with mkfs.exfat and mounted through FUSE with the execute bits masked
(fmask=0111), as desktops mount such sticks.

On it: the portable folder starts through "sh ./zindora.sh" and makes its
box; a box is created, filled and checked by zindora-cli and extracted onto
the same volume, with names exFAT refuses and names that differ in letter
case only; an add killed half-way leaves a box that checks out, and a
second writer is refused while the first holds the box; the volume is
unmounted and mounted again with everything intact.

Exits 77 (skipped), naming the reason, where the machine does not allow it:
not root, no /dev/fuse, no free loop device, or the tools missing. The mount
and the loop device go whatever happens.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "common"))
from exfat_stick import Stick, skip_reason  # noqa: E402
from portable_test import ROOT, SKIPPED, start_box_program  # noqa: E402

# Stored name (as added from the local disk) -> the name written on exFAT.
REFUSED = {
    "man/Algorithm::Merge.3pm": "man/Algorithm：：Merge.3pm",
    "man/what?.1": "man/what？.1",
    'quote"star*lt<gt>pipe|.txt': "quote＂star＊lt＜gt＞pipe｜.txt",
    "bell\x07.txt": "bell␇.txt",
    "time 10:30/notes.txt": "time 10：30/notes.txt",
}
# Two entries that exFAT takes for one file: the second is numbered.
CASES = {"Case.txt": "Case.txt", "case.txt": "case (2).txt", "Docs/x.txt": "Docs/x.txt", "docs/x.txt": "Docs/x (2).txt"}


class Run:
    def __init__(self, cli, failures):
        self.cli = cli
        self.failures = failures

    def __call__(self, *arguments, expect=0):
        run = subprocess.run([self.cli, *arguments], capture_output=True, text=True, stdin=subprocess.DEVNULL)
        if run.returncode != expect:
            self.failures.append(f"{' '.join(arguments[:2])}: exit {run.returncode}, wanted {expect}: "
                                 f"{run.stderr.strip()}")
        return run


def make_sources(folder):
    contents = {}
    for number, name in enumerate([*REFUSED, *CASES]):
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        contents[name] = f"{number}: {name}\n".encode() * (number + 1)
        path.write_bytes(contents[name])
    return contents


def check_extraction(out, contents, failures, label):
    expected = {REFUSED.get(name, CASES.get(name)): data for name, data in contents.items()}
    found = {str(p.relative_to(out)): p.read_bytes() for p in out.rglob("*") if p.is_file()}
    if found != expected:
        failures.append(f"{label}: extracted {sorted(found)}, wanted {sorted(expected)}")


def kill_during_add(run, box, big, failures):
    """Starts an add of a large file, tries a second writer while it runs,
    kills the first with SIGKILL once the box grows and checks the box."""
    size_before = box.stat().st_size
    adding = subprocess.Popen([run.cli, "-q", "a", str(box), str(big)], stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    while adding.poll() is None and box.stat().st_size < size_before + 4 * 1024 * 1024:
        time.sleep(0.02)
    if adding.poll() is not None:
        failures.append(f"the add ended before it could be killed: exit {adding.returncode}")
        return
    second = run("-q", "a", str(box), str(big), expect=2)
    if "Can not open" not in second.stderr:
        failures.append(f"a second writer was not refused: {second.stderr.strip()}")
    adding.send_signal(signal.SIGKILL)
    adding.wait()
    run("-q", "t", str(box))
    listed = run("-q", "l", str(box)).stdout
    if big.name in listed:
        failures.append("the killed add left its file listed")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the build folder whose programs are tested")
    arguments = parser.parse_args()
    reason = skip_reason() or (shutil.which("patchelf") is None and "patchelf missing (the portable folder needs it)")
    if reason:
        print(f"exfat_test: skipped, {reason}")
        return SKIPPED
    started = time.monotonic()
    failures = []
    run = Run(str(Path(arguments.build) / "bin" / "zindora-cli"), failures)
    with tempfile.TemporaryDirectory() as temporary:
        scratch = Path(temporary)
        stick = Stick(scratch, 512 * 1024 * 1024)
        # Also on SIGTERM (ctest stopping the test): the finally below runs.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
        try:
            stick.mount()
            folder = stick.mount_point / "Zindora"
            made = subprocess.run([str(ROOT / "scripts/portable.sh"), "--from", arguments.build, str(folder)],
                                  capture_output=True, text=True)
            if made.returncode != 0:
                failures.append(f"portable folder: {made.stdout} {made.stderr}")
            else:
                if (folder / "zindora").stat().st_mode & 0o111:
                    failures.append("the stick keeps execute bits: fmask did not apply")
                failures += [f"sh ./zindora.sh: {p}" for p in
                             start_box_program(["sh", str(folder / "zindora.sh")], folder, scratch)]

            sources = scratch / "sources"
            contents = make_sources(sources)
            box = stick.mount_point / "trip.diz"
            run("-q", "a", str(box), str(sources))
            run("-q", "t", str(box))
            out = stick.mount_point / "out"
            extracted = run("-q", "x", str(box), "-o", str(out), "-y", expect=1)
            check_extraction(out / "sources", contents, failures, "first extraction")
            told = [line for line in extracted.stderr.splitlines() if ": written as " in line]
            # Each refused name once (a folder once, not again for its file),
            # and the second of each pair of CASES.
            if len(told) != len(REFUSED) + len(CASES) // 2:
                failures.append(f"renames told: {told}")
            if "names written otherwise" not in extracted.stderr:
                failures.append(f"no count of renames: {extracted.stderr}")

            # The self-extractor (kept on the local disk, where it may run)
            # tells the same renames.
            program = scratch / "trip.exe"
            shutil.copy(box, scratch / "trip.diz")
            run("-q", "sfx", str(scratch / "trip.diz"))
            unpacked = subprocess.run([str(program), "--yes", "-o", str(stick.mount_point / "sfx-out")],
                                      capture_output=True, text=True, stdin=subprocess.DEVNULL)
            check_extraction(stick.mount_point / "sfx-out" / "sources", contents, failures, "self-extractor")
            if unpacked.stderr.count(": written as ") != len(told) or "names written otherwise" not in unpacked.stderr:
                failures.append(f"self-extractor renames told: {unpacked.stderr}")

            # Again, without -y: every file is there now, under its stand-in too.
            again = run("-q", "x", str(box), "-o", str(out), expect=1)
            if ": written as " in again.stderr or "existing files were kept" not in again.stderr:
                failures.append(f"second extraction: {again.stderr}")

            big = scratch / "big.bin"
            big.write_bytes(os.urandom(48 * 1024 * 1024))
            kill_during_add(run, box, big, failures)

            stick.unmount()
            stick.mount()
            run("-q", "t", str(box))
            if (folder / "Tavelin.dat").exists():
                run("-q", "t", str(folder / "Tavelin.dat"))
            else:
                failures.append("the portable folder's box is gone after mounting again")
            shutil.rmtree(out)
            run("-q", "x", str(box), "-o", str(out), expect=1)
            check_extraction(out / "sources", contents, failures, "after mounting again")
        finally:
            stick.close()
    print(f"exfat_test: {time.monotonic() - started:.1f} s")
    for failure in failures:
        print("FAIL:", failure)
    print("exfat_test:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
