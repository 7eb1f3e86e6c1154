#!/usr/bin/env python3
"""The include check on small trees of its own: each case writes a few files
into a temporary folder, runs tools/check_includes.py over it with the
project's rules and reads what it reports."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

TOOLS = pathlib.Path(__file__).resolve().parents[2] / "tools"
CHECK = TOOLS / "check_includes.py"
RULES = TOOLS / "include_rules.txt"

# A tree laid out like the project's, each header in its place.
BASE_TREE = {
    "support/include/support/paths.h": "#pragma once\n",
    "engine/include/engine/archiver.h": '#pragma once\n#include "support/paths.h"\n',
    "engine/src/state_scope.h": "#pragma once\n",
    "engine/src/languages/table.h": "#pragma once\n",
    "terminal/include/terminal/terminal_text.h": "#pragma once\n",
    "sfx/include/sfx/stub_resource.h": "#pragma once\n",
    "sfx/placeholders.h": "#pragma once\n",
    "desktop/main_window/include/main_window/main_window.h": '#pragma once\n#include "engine/archiver.h"\n',
    "desktop/lists/include/lists/box_model.h": '#pragma once\n#include "engine/archiver.h"\n',
}


def run_check(extra_files):
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for name, text in {**BASE_TREE, **extra_files}.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        result = subprocess.run([sys.executable, str(CHECK), str(root), "--rules", str(RULES)],
                                capture_output=True, text=True, check=False)
        return result.returncode, result.stdout


class IncludeCheckTest(unittest.TestCase):
    def test_an_upward_include_fails_with_its_place_and_rule(self):
        code, output = run_check({
            "engine/src/archiver.cpp": '#include "engine/archiver.h"\n\n#include "main_window/main_window.h"\n'})
        self.assertEqual(code, 1)
        self.assertIn('engine/src/archiver.cpp:3: "main_window/main_window.h" '
                      '(desktop/main_window/include/main_window/main_window.h) breaks the rule '
                      '"engine -> support/include"', output)
        self.assertNotIn("archiver.cpp:1", output)

    def test_includes_within_the_rules_pass(self):
        code, output = run_check({
            "engine/src/archiver.cpp": '#include "engine/archiver.h"\n#include "state_scope.h"\n',
            "engine/src/message_fields.h": '#include "languages/table.h"\n',
            "cli/main.cpp": '#include "terminal/terminal_text.h"\n#include "sfx/stub_resource.h"\n'
                            '#include "engine/archiver.h"\n',
            "sfx/main.cpp": '#include "sfx/placeholders.h"\n#include "terminal/terminal_text.h"\n',
            "desktop/main_window/about_box.cpp": '#include "main_window/main_window.h"\n#include "lists/box_model.h"\n'
                                                 '#include "ui_about_box.h"\n',
        })
        self.assertEqual((code, output), (0, ""))

    def test_each_way_across_the_layers_is_named(self):
        cases = [
            ("a private header of the engine, by path", "cli/main.cpp", '#include "engine/src/state_scope.h"',
             'cli/main.cpp:1: "engine/src/state_scope.h" (engine/src/state_scope.h) breaks the rule "cli -> '),
            ("a private header of the engine, by bare name", "terminal/src/dialogs.cpp", '#include "state_scope.h"',
             'terminal/src/dialogs.cpp:1: "state_scope.h" (engine/src/state_scope.h) breaks the rule "terminal -> '),
            ("the self-extractor's code from the command-line tool", "cli/sfx_command.cpp",
             '#include "sfx/placeholders.h"', 'cli/sfx_command.cpp:1: "sfx/placeholders.h" (sfx/placeholders.h)'),
            ("a sibling's header by bare name", "sfx/main.cpp", '#include "terminal_text.h"',
             'sfx/main.cpp:1: "terminal_text.h" is not found beside the file nor in a search folder'),
            ("the terminal from the engine", "engine/src/listing.cpp", '#include "terminal/terminal_text.h"',
             'engine/src/listing.cpp:1: "terminal/terminal_text.h" (terminal/include/terminal/terminal_text.h) '
             'breaks the rule "engine -> support/include"'),
            ("anything from support", "support/src/paths.cpp", '#include "engine/archiver.h"',
             'breaks the rule "support -> "'),
            ("a window from the lists below it", "desktop/lists/box_model.cpp",
             '#include "main_window/main_window.h"',
             'desktop/lists/box_model.cpp:1: "main_window/main_window.h" '
             '(desktop/main_window/include/main_window/main_window.h) breaks the rule "desktop/lists -> '),
            ("a folder the rules do not know", "plugins/zip.cpp", '#include "engine/archiver.h"',
             'plugins/zip.cpp:1: "engine/archiver.h": no rule for the folder of plugins/zip.cpp'),
        ]
        for what, name, line, expected in cases:
            with self.subTest(what):
                code, output = run_check({name: f"{line}\n"})
                self.assertEqual(code, 1)
                self.assertIn(expected, output)


if __name__ == "__main__":
    unittest.main()
