#!/usr/bin/env python3
"""Fails when a source file includes from a layer above its own.

The layers, lowest first: base < net < ftp < engine < console, ui (the two programs are peers and
never include each other, whichever way; ui/model sits below the rest of ui and never includes
it). Inside the engine the folders are layers too: common < project < settings < tasks < trees
< server < compare < upload < session < operations, and the comparison never reaches for tasks,
server loading or uploading, which it only describes. An engine folder that is not in that
ranking is itself an offence, so that a new folder cannot slip past the check. Only src/ui
outside ui/model may use Qt: an angle-bracket include of a Qt header anywhere else is an offence
too. Prints one line per offence and exits 1; prints nothing and exits 0 when the tree is clean.

    check_layers.py [SRC-FOLDER]     (default: the src folder beside this script's folder)
"""

import os
import re
import sys

TOP_RANK = {"base": 0, "net": 1, "ftp": 2, "engine": 3, "console": 4, "ui/model": 4, "ui": 5}
# The two programs' layers, which never include each other whatever their ranks.
PROGRAM_SIDES = {"console": "console", "ui/model": "ui", "ui": "ui"}
ENGINE_RANK = {name: rank for rank, name in enumerate(
    "common project settings tasks trees server compare upload session operations".split())}
# Folders that an engine folder may not include even though they stand below it.
ENGINE_FORBIDDEN = {"compare": {"tasks", "server", "upload"}}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>')
# Qt's headers: <QString>, <QtCore/QString>, <qglobal.h>.
QT_HEADER = re.compile(r'^(Q[A-Z]\w*|Qt\w*/.*|q\w+\.h)$')


def layer_of(path):
    """The (top layer, engine folder or None) of a path relative to src/, or None."""
    parts = path.split("/")
    if parts[0] == "ftp":
        return ("net" if len(parts) > 2 and parts[1] == "net" else "ftp"), None
    if parts[0] == "ui":
        return ("ui/model" if len(parts) > 2 and parts[1] == "model" else "ui"), None
    if parts[0] == "engine":
        return "engine", (parts[1] if len(parts) > 2 else None)
    if parts[0] in TOP_RANK:
        return parts[0], None
    return None


def offence(source, target):
    """Why including target from source goes upward, or None."""
    src_layer, tgt_layer = layer_of(source), layer_of(target)
    if src_layer is None or tgt_layer is None:
        return None
    (src_top, src_folder), (tgt_top, tgt_folder) = src_layer, tgt_layer
    src_side, tgt_side = PROGRAM_SIDES.get(src_top), PROGRAM_SIDES.get(tgt_top)
    if src_side and tgt_side and src_side != tgt_side:
        return f"{tgt_top} and {src_top} are peers"
    if src_top != tgt_top:
        if TOP_RANK[tgt_top] > TOP_RANK[src_top]:
            return f"{tgt_top} is above {src_top}"
        if TOP_RANK[tgt_top] == TOP_RANK[src_top]:
            return f"{tgt_top} and {src_top} are peers"
        return None
    if src_top != "engine" or src_folder is None or tgt_folder is None:
        return None
    for folder in (src_folder, tgt_folder):
        if folder not in ENGINE_RANK:
            return f"engine/{folder} has no place in the engine's layers"
    if tgt_folder in ENGINE_FORBIDDEN.get(src_folder, ()):
        return f"engine/{src_folder} never includes engine/{tgt_folder}"
    if ENGINE_RANK[tgt_folder] > ENGINE_RANK[src_folder]:
        return f"engine/{tgt_folder} is above engine/{src_folder}"
    return None


def system_offence(source, header):
    """Why including <header> from source breaks the layers, or None."""
    layer = layer_of(source)
    if layer is None or layer[0] == "ui" or not QT_HEADER.match(header):
        return None
    return f"{layer[0]} never uses Qt"


def unranked_folder(relative):
    """Why a file's engine folder escapes the check, or None."""
    layer = layer_of(relative)
    if layer is None or layer[0] != "engine" or layer[1] is None:
        return None
    if layer[1] in ENGINE_RANK:
        return None
    return f"engine/{layer[1]} has no place in the engine's layers"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src")
    src = os.path.normpath(src)
    found = 0
    for folder, _, files in sorted(os.walk(src)):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, src)
            why = unranked_folder(relative)
            if why:
                print(f"src/{relative}: {why}")
                found += 1
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if match:
                        why, shown = offence(relative, match.group(1)), f'"{match.group(1)}"'
                    else:
                        match = SYSTEM_INCLUDE.match(line)
                        if not match:
                            continue
                        why, shown = system_offence(relative, match.group(1)), f"<{match.group(1)}>"
                    if why:
                        print(f"src/{relative}:{number}: includes {shown} ({why})")
                        found += 1
    if found:
        print(f"layer check: {found} offence(s)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
