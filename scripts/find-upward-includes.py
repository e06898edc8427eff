#!/usr/bin/env python3
"""Exits 1, naming file and line, when a file of a library includes a header of a library
above it; 0 otherwise. The libraries point one way (each includes only those below it):

    storage <- settings <- ledger <- inputs <- app,   resources <- frame <- app

    python3 scripts/find-upward-includes.py [project root]
"""
import pathlib
import re
import sys

# Each library folder and the folders whose headers it may include (besides its own).
BELOW = {
    "storage": set(),
    "settings": {"storage"},
    "ledger": {"settings", "storage"},
    "inputs": {"ledger", "settings", "storage"},
    "resources": set(),
    "frame": {"resources"},
    "app": {"inputs", "ledger", "settings", "storage", "frame", "resources"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([A-Za-z0-9_]+)/')


def upward_includes(root):
    found = []
    for folder, allowed in BELOW.items():
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp") or not path.is_file():
                continue
            lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                other = match.group(1)
                if other != folder and other in BELOW and other not in allowed:
                    found.append(f"{path.relative_to(root)}:{number}: {folder} includes "
                                 f"{other}, which is above it: {line.strip()}")
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    found = upward_includes(root)
    for line in found:
        print(line, file=sys.stderr)
    if found:
        print(f"find-upward-includes: {len(found)} include(s) of a higher library",
              file=sys.stderr)
        return 1
    print("find-upward-includes: every library includes only those below it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
