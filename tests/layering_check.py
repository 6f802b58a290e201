#!/usr/bin/env python3
"""Fails when a source file includes a header from a layer above its own."""
import pathlib
import re
import sys

# Each folder and the folders it may include from (besides itself).
ALLOWED = {
    "base": set(),
    "json": {"base"},
    "terminal": {"base"},
    "trace": {"base", "json", "terminal"},
    "shell": {"base", "json", "terminal", "trace"},
    "crash": {"base", "terminal"},
    "cli": {"base", "terminal"},
    "global": {"base", "terminal", "shell"},
    "uaa": {"base", "json", "trace"},
    "cf": {"base", "json", "terminal", "trace", "shell", "global", "uaa"},
    "uaac": {"base", "json", "terminal", "global", "uaa", "cf"},
    "commands": {"base", "json", "terminal", "shell", "cli", "global", "uaa", "cf", "uaac"},
    "app": {"base", "json", "terminal", "trace", "shell", "crash", "cli", "global", "uaa", "cf", "uaac", "commands"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/')


def main(root: pathlib.Path) -> int:
    faults = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp") or len(path.relative_to(root).parts) < 2:
            continue
        layer = path.relative_to(root).parts[0]
        allowed = ALLOWED.get(layer, set()) | {layer}
        for number, line in enumerate(path.read_text().splitlines(), 1):
            match = INCLUDE.match(line)
            if match and match.group(1) in ALLOWED and match.group(1) not in allowed:
                faults.append(f"{path.relative_to(root)}:{number}: {layer}/ may not include {match.group(1)}/")
    for fault in faults:
        print(fault)
    print(f"{0 if faults else 1} passed, {1 if faults else 0} failed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
