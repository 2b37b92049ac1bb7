#!/usr/bin/env python3
"""Checks that every include of the library's folders points down the layers.

The folders stand on floors; a file may include files of its own folder and of folders on
lower floors, never of a folder beside or above it. Tests, benchmarks and fuzz targets may
also include the shared test helpers of tests/. Prints one line per include that breaks the
rule (file:line: what it includes and why) and exits 1 when there is any.

    tools/check_layers.py [ROOT]
"""
import pathlib
import re
import sys

FLOORS = [
    ["foundation"],
    ["xml", "model"],
    ["modelfiles", "optdata"],
    ["program", "toolkit", "python"],
    ["serve"],
    ["cli"],
]
FLOOR = {folder: level for level, folders in enumerate(FLOORS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/')
TEST_FILE = re.compile(r"_(test|bench|fuzz)\.cpp$")


def problems(root):
    for folder, level in FLOOR.items():
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp", ".inc") or "build" in path.relative_to(root).parts:
                continue
            lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
            for number, line in enumerate(lines, 1):
                m = INCLUDE.match(line)
                if not m or m.group(1) == folder:
                    continue
                target = m.group(1)
                where = f"{path.relative_to(root)}:{number}"
                if target == "tests" and TEST_FILE.search(path.name):
                    continue
                if target not in FLOOR:
                    yield f"{where}: includes {target}/, which is no folder of the library"
                elif FLOOR[target] == level:
                    yield f"{where}: includes {target}/, which stands beside {folder}/ (floor {level})"
                elif FLOOR[target] > level:
                    yield (f"{where}: includes {target}/ (floor {FLOOR[target]}) from {folder}/ "
                           f"(floor {level}): includes point down the layers only")


def main(argv):
    root = pathlib.Path(argv[1] if len(argv) > 1 else pathlib.Path(__file__).resolve().parents[1])
    found = list(problems(root))
    for p in found:
        print(p)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
