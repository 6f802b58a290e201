#!/usr/bin/env python3
"""Fails when a source file includes a header from a layer above its own."""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/')


def read_layers(root: pathlib.Path) -> dict:
    """Each folder and the folders it may include from (besides itself), as
    the build's own list (src/layers.txt) names them."""
    layers = {}
    for line in (root / "layers.txt").read_text().splitlines():
        if line and not line.startswith("#"):
            name, *below = line.split()
            layers[name] = set(below)
    return layers


def main(root: pathlib.Path) -> int:
    layers = read_layers(root)
    faults = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp") or len(path.relative_to(root).parts) < 2:
            continue
        layer = path.relative_to(root).parts[0]
        allowed = layers.get(layer, set()) | {layer}
        for number, line in enumerate(path.read_text().splitlines(), 1):
            match = INCLUDE.match(line)
            if match and match.group(1) in layers and match.group(1) not in allowed:
                faults.append(f"{path.relative_to(root)}:{number}: {layer}/ may not include {match.group(1)}/")
    for fault in faults:
        print(fault)
    print(f"{0 if faults else 1} passed, {1 if faults else 0} failed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
