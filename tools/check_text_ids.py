#!/usr/bin/env python3
"""Fails when the box program asks for an interface text that a language
table lacks, or asks for one by a bare number.

Usage: check_text_ids.py [ROOT]

Every named text id (desktop/translation/include/translation/text_ids.h, and
the "constexpr int k...Text = N;" names beside the windows) must be a line of
each table in desktop/translation/texts/; a call TextById(N) with a literal
number is reported, so every id has a name that says what it shows. Prints
each finding as file:line and exits 1 when there is one."""

import argparse
import pathlib
import re
import sys

NAMED_ID = re.compile(r"constexpr int (k\w*Text) = (\d+);")
CALL = re.compile(r"TextById\(([^()]*)\)")


def chosen_ids(argument):
    """The ids a call's argument may give: the argument, or both sides of a choice (Busy ? 738 : 739)."""
    if "?" not in argument:
        return [argument.strip()]
    return [side.strip() for side in argument.split("?", 1)[1].split(":")]


def table_ids(table):
    """The ids a language table holds: the number that starts each line."""
    ids = set()
    for line in table.read_text(encoding="utf-8").splitlines():
        number = line.split("\t", 1)[0]
        if number.isdigit():
            ids.add(int(number))
    return ids


def findings(root):
    desktop = root / "desktop"
    tables = sorted((desktop / "translation" / "texts").glob("*.txt"))
    held = {table.name: table_ids(table) for table in tables}
    for path in sorted(desktop.rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            where = f"{path.relative_to(root)}:{number}"
            if not line.lstrip().startswith("//"):
                for call in CALL.finditer(line):
                    if any(choice.isdigit() for choice in chosen_ids(call.group(1))):
                        yield f"{where}: TextById({call.group(1)}) asks by number; name the text"
            for named in NAMED_ID.finditer(line):
                for table, ids in held.items():
                    if int(named.group(2)) not in ids:
                        yield f"{where}: {named.group(1)} = {named.group(2)} is not in {table}"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("root", nargs="?", default=pathlib.Path(__file__).resolve().parents[1], type=pathlib.Path)
    arguments = parser.parse_args()
    found = list(findings(arguments.root))
    for finding in found:
        print(finding)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
