#!/usr/bin/env python3
"""Fails when a C++ file of the folders in tools/formatted_folders.txt is not
as clang-format (with the project's .clang-format) would write it.

Usage: check_format.py [ROOT] [--clang-format PROGRAM] [--fix]

Prints clang-format's findings (file:line: what it would change); with --fix
the files are rewritten in place instead.
"""

import argparse
import pathlib
import subprocess
import sys

SOURCE_SUFFIXES = {".cpp", ".h"}


def formatted_files(root):
    listing = root / "tools" / "formatted_folders.txt"
    for raw in listing.read_text(encoding="utf-8").splitlines():
        folder = raw.split("#", 1)[0].strip()
        if folder:
            yield from sorted(p for p in (root / folder).rglob("*") if p.suffix in SOURCE_SUFFIXES and p.is_file())


def main():
    here = pathlib.Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", nargs="?", default=here.parent, type=pathlib.Path)
    parser.add_argument("--clang-format", default="clang-format")
    parser.add_argument("--fix", action="store_true")
    arguments = parser.parse_args()
    files = [str(path) for path in formatted_files(arguments.root.resolve())]
    mode = ["-i"] if arguments.fix else ["--dry-run", "--Werror"]
    return subprocess.run([arguments.clang_format, "--style=file", *mode, *files], check=False).returncode


if __name__ == "__main__":
    sys.exit(main())
