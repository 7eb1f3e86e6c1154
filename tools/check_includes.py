#!/usr/bin/env python3
"""Fails on an #include "..." of our own code that crosses the layering.

Usage: check_includes.py [ROOT] [--rules FILE]

Every C++ file below ROOT (default: the project) is read; each quoted include
is looked for beside the including file, then in the search folders of the
rules file (tools/include_rules.txt). The folder the header is found in must
be the including file's own folder or one its rule allows. Prints each
violation as file:line with the rule it breaks, and exits 1 when there is
one.
"""

import argparse
import fnmatch
import pathlib
import re
import sys

SOURCE_SUFFIXES = {".cpp", ".h", ".inc"}
SKIPPED_FOLDERS = {".git", "build", "build-sanitize", "build-fuzz"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


class Rules:
    """The rules file: folder -> allowed folders, search folders, generated names."""

    def __init__(self, text):
        self.allowed = {}
        self.search = []
        self.generated = []
        for number, raw in enumerate(text.splitlines(), 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            if line.startswith("search:"):
                self.search = line[len("search:"):].split()
            elif line.startswith("generated:"):
                self.generated = line[len("generated:"):].split()
            elif "->" in line:
                folder, targets = line.split("->", 1)
                self.allowed[folder.strip()] = targets.split()
            else:
                raise ValueError(f"rules line {number}: not 'folder -> folders': {raw}")

    def folder_of(self, relative):
        """The rule's folder that holds a file: the longest that is a prefix."""
        matches = [f for f in self.allowed if relative == f or relative.startswith(f + "/")]
        return max(matches, key=len) if matches else None

    def is_generated(self, name):
        return any(fnmatch.fnmatch(name, pattern) for pattern in self.generated)


def inside(relative, folder):
    return folder == "." or relative == folder or relative.startswith(folder + "/")


def resolve(root, including, name, rules):
    """The included file, relative to root, or None when it is not in the tree."""
    for base in [including.parent] + [root / folder for folder in rules.search]:
        candidate = (base / name).resolve()
        if candidate.is_file():
            try:
                return candidate.relative_to(root).as_posix()
            except ValueError:
                return None
    return None


def source_files(root):
    for path in sorted(root.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        if SKIPPED_FOLDERS.intersection(path.relative_to(root).parts[:-1]):
            continue
        yield path


def violations(root, rules):
    root = root.resolve()
    for path in source_files(root):
        relative = path.relative_to(root).as_posix()
        folder = rules.folder_of(relative)
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            name = match.group(1)
            where = f"{relative}:{number}"
            if folder is None:
                yield f'{where}: "{name}": no rule for the folder of {relative} in the rules file'
                continue
            target = resolve(root, path, name, rules)
            if target is None:
                if not rules.is_generated(name):
                    yield f'{where}: "{name}" is not found beside the file nor in a search folder'
                continue
            own = path.parent.relative_to(root).as_posix()
            allowed = [folder] + rules.allowed[folder]
            if inside(target, own) or any(inside(target, a) for a in allowed):
                continue
            yield (f'{where}: "{name}" ({target}) breaks the rule '
                   f'"{folder} -> {" ".join(rules.allowed[folder])}"')


def main():
    here = pathlib.Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", nargs="?", default=here.parent, type=pathlib.Path)
    parser.add_argument("--rules", default=here / "include_rules.txt", type=pathlib.Path)
    arguments = parser.parse_args()
    rules = Rules(arguments.rules.read_text(encoding="utf-8"))
    found = list(violations(arguments.root, rules))
    for violation in found:
        print(violation)
    if found:
        print(f"{len(found)} include(s) across the layering rules ({arguments.rules})", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
