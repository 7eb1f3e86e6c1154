#!/usr/bin/env python3
"""The portable folder that scripts/portable.sh makes from a build.

Every library that a program, library or plugin of the folder asks for
must resolve inside the folder, or be one the folder leaves to the machine
(scripts/base_system_libraries.txt). With the project and its build out of
sight, the folder's zindora must start (offscreen) with its Qt and its
platform plugin from the folder and make its box beside itself, also from a copy without execute bits started as
"sh ./zindora.sh"; its zindora-cli must round-trip a file. Exits 77
(skipped) where patchelf is missing.
"""
import argparse
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SKIPPED = 77
ROOT = Path(__file__).resolve().parents[2]


def base_system_pattern():
    names = [line.strip() for line in (ROOT / "scripts/base_system_libraries.txt").read_text().splitlines()
             if line.strip() and not line.startswith("#")]
    return re.compile(r"^(%s)(-[0-9.]+)?\.so" % "|".join(names))


def elf_files(folder):
    for path in sorted(folder.rglob("*")):
        if path.is_file() and not path.is_symlink() and path.read_bytes()[:4] == b"\x7fELF":
            yield path


def unresolved_libraries(folder):
    """The libraries that the folder's ELF files ask for by name and the loader
    finds outside the folder, other than the base system's (whose own
    dependencies are the machine's business)."""
    base = base_system_pattern()
    environment = {k: v for k, v in os.environ.items() if k != "LD_LIBRARY_PATH"}
    problems = []
    for elf in elf_files(folder):
        needed = subprocess.run(["patchelf", "--print-needed", str(elf)], capture_output=True, text=True).stdout.split()
        found = {}
        for line in subprocess.run(["ldd", str(elf)], capture_output=True, text=True, env=environment).stdout.splitlines():
            parts = line.split()
            if len(parts) >= 3 and parts[1] == "=>":
                found[parts[0]] = parts[2]
        for name in needed:
            if base.match(name):
                continue
            target = found.get(name, "not")
            if target == "not":
                problems.append(f"{elf.relative_to(folder)}: {name} not found")
            elif not Path(target).resolve().is_relative_to(folder.resolve()):
                problems.append(f"{elf.relative_to(folder)}: {name} from {target}")
    return problems


HIDE = 'while [ "$1" != -- ]; do mount -t tmpfs hidden "$1" || exit 97; shift; done; shift; exec "$@"'


def hiding_the_build(build):
    """A prefix that runs a command with the project and its build out of
    sight (each covered by an empty file system in a mount namespace of its
    own), as on a machine they were never on; none, with the reason, where
    mount namespaces are not allowed."""
    build = Path(build).resolve()
    hidden = [str(build)] if not build.is_relative_to(ROOT) else []
    hidden.append(str(ROOT))
    prefix = ["unshare", "--mount", "sh", "-c", HIDE, "hide", *hidden, "--"]
    probe = subprocess.run(prefix + ["test", "!", "-e", str(ROOT / "scripts")], capture_output=True)
    if probe.returncode != 0:
        return [], f"the build tree stays in sight: mount namespaces are not allowed here ({probe.stderr.decode().strip()})"
    return prefix, "the project and its build are hidden from the programs"


def start_box_program(command, folder, scratch):
    """Starts the box program off screen, waits for its box, and answers the
    files it mapped from outside the folder that the folder should carry."""
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen", TMPDIR=str(scratch), HOME=str(scratch),
                       XDG_CONFIG_HOME=str(scratch / "config"), XDG_RUNTIME_DIR=str(scratch))
    environment.pop("LD_LIBRARY_PATH", None)
    environment.pop("QT_PLUGIN_PATH", None)
    process = subprocess.Popen(command, cwd=scratch, env=environment, start_new_session=True,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        box = folder / "Tavelin.dat"
        deadline = time.monotonic() + 60
        while not box.exists() and process.poll() is None and time.monotonic() < deadline:
            time.sleep(0.1)
        if not box.exists():
            process.kill()
            return [f"no box made beside the program; output: {process.communicate()[0].decode(errors='replace')}"]
        time.sleep(1)  # the platform plugin is loaded by now
        maps = Path(f"/proc/{process.pid}/maps").read_text()
        mapped = {line.split()[-1] for line in maps.splitlines() if line.split()[-1].startswith("/")}
        wanted = [p for p in mapped if re.search(r"/(libQt6[A-Za-z]*\.so|libqoffscreen\.so)", p)]
        outside = sorted(p for p in wanted if not Path(p).resolve().is_relative_to(folder.resolve()))
        inside = [p for p in wanted if "libqoffscreen" in p]
        return outside + ([] if inside else ["the offscreen platform plugin was not loaded"])
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the build folder whose programs go in")
    arguments = parser.parse_args()
    if shutil.which("patchelf") is None:
        print("portable_test: skipped, patchelf is not installed (scripts/packages.txt installs it)")
        return SKIPPED
    failures = []
    with tempfile.TemporaryDirectory() as temporary:
        scratch = Path(temporary)
        folder = scratch / "stick" / "Zindora"
        made = subprocess.run([str(ROOT / "scripts/portable.sh"), "--from", arguments.build, str(folder)],
                              capture_output=True, text=True)
        if made.returncode != 0:
            print(made.stdout, made.stderr)
            return 1
        print(made.stdout.strip())

        failures += [f"unresolved: {p}" for p in unresolved_libraries(folder)]
        for program in ("zindora", "zindora-cli", "zindora-sfx"):
            runpath = subprocess.run(["patchelf", "--print-rpath", str(folder / program)],
                                     capture_output=True, text=True).stdout.strip()
            if runpath != "$ORIGIN/lib":
                failures.append(f"{program} run path: {runpath!r}")

        hide, hidden = hiding_the_build(arguments.build)
        print("portable_test:", hidden)
        failures += [f"started directly: {p}" for p in
                     start_box_program(hide + [str(folder / "zindora.sh")], folder, scratch)]

        # A FAT stick: no execute bits anywhere, started through sh.
        fat = scratch / "fat" / "Zindora"
        shutil.copytree(folder, fat, ignore=shutil.ignore_patterns("Tavelin.dat"))
        for path in fat.rglob("*"):
            if path.is_file():
                path.chmod(path.stat().st_mode & ~(stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH))
        failures += [f"started by sh without execute bits: {p}" for p in
                     start_box_program(hide + ["sh", str(fat / "zindora.sh")], fat, scratch)]

        source = scratch / "notes.txt"
        source.write_bytes(os.urandom(70000) + "压缩箱".encode())
        box = scratch / "trip.dat"
        out = scratch / "out"
        cli = str(folder / "zindora-cli")
        for step in ([cli, "-q", "a", str(box), str(source)], [cli, "-q", "x", str(box), "-o", str(out)]):
            run = subprocess.run(hide + step, capture_output=True, text=True, env={"PATH": "/usr/bin:/bin"})
            if run.returncode != 0:
                failures.append(f"{' '.join(step[1:3])}: exit {run.returncode}: {run.stderr.strip()}")
        extracted = list(out.rglob("notes.txt"))
        if len(extracted) != 1 or extracted[0].read_bytes() != source.read_bytes():
            failures.append(f"zindora-cli round trip: {extracted}")

    for failure in failures:
        print("FAIL:", failure)
    print("portable_test:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
