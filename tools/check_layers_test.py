#!/usr/bin/env python3
"""The layer check finds includes that point up or sideways, and passes the tree itself."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

TOOL = pathlib.Path(__file__).resolve().with_name("check_layers.py")


class CheckLayersTest(unittest.TestCase):
    def run_on(self, root):
        return subprocess.run([sys.executable, str(TOOL), str(root)], capture_output=True, text=True)

    def test_the_tree_keeps_its_layers(self):
        proc = self.run_on(TOOL.parents[1])
        self.assertEqual(proc.stdout, "")
        self.assertEqual(proc.returncode, 0)

    def test_includes_up_and_sideways_are_found(self):
        files = {
            "model/a.cpp": '#include "model/b.h"\n#include "foundation/x.h"\n#include "optdata/up.h"\n',
            "optdata/b.cpp": '#include "modelfiles/side.h"\n',
            "toolkit/c_test.cpp": '#include "tests/temp_dir.h"\n',
            "toolkit/c.cpp": '#include "tests/temp_dir.h"\n',
            "cli/d.cpp": '#include "serve/x.h"\n#include "toolkit/y.h"\n',
        }
        with tempfile.TemporaryDirectory() as tmp:
            root = pathlib.Path(tmp)
            for name, text in files.items():
                (root / name).parent.mkdir(parents=True, exist_ok=True)
                (root / name).write_text(text)
            proc = self.run_on(root)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(proc.stdout.splitlines(), [
            "model/a.cpp:3: includes optdata/ (floor 2) from model/ (floor 1): includes point down the layers only",
            "optdata/b.cpp:1: includes modelfiles/, which stands beside optdata/ (floor 2)",
            "toolkit/c.cpp:1: includes tests/, which is no folder of the library",
        ])


if __name__ == "__main__":
    unittest.main()
