#!/usr/bin/env python3
"""Fails when a source file includes from a layer above its own.

The layers, lowest first: base < net < ftp < engine < console, ui (the two programs are peers and
never include each other, whichever way; ui/model sits below the rest of ui and never includes
it). Inside the engine the folders are layers too: common < project < settings < tasks < trees
< server < compare < upload < operations, and the comparison never reaches for tasks, server
loading or uploading, which it only describes. Only src/ui outside ui/model may use Qt: an
include of a Qt header anywhere else is an offence too.

The check ranks files, not the texts of includes. Every include is resolved to the file it names
as the compiler finds it: a quoted one beside the including file first, then from src/ (the one
include folder the build gives our libraries, src/*/CMakeLists.txt); an angle-bracket one from
src/ only. So "../../console/ConsoleSync.h" and <console/ConsoleSync.h> are both the console's
header. Every C or C++ file under src/ (.h .hpp .hh .inl .ipp .c .cc .cpp .cxx), and every file
any of them includes, must have a layer: a file at the root of src/ or of the engine, or in a
folder that is not in the ranking, is an offence, so that nothing can join two layers or slip
past. So is an include the check cannot follow (a macro, a comment inside the directive, a line
continued), a quoted include that names no file of the project (system headers take angle
brackets) and one that names a file outside src/. Comments and string literals are skipped as
the compiler skips them, so a directive hidden behind a comment's line break is still seen.
Prints one line per offence and exits 1; prints nothing and exits 0 when the tree is clean.

    check_layers.py [SRC-FOLDER]     (default: the src folder beside this script's folder)
"""

import bisect
import os
import re
import sys

TOP_RANK = {"base": 0, "net": 1, "ftp": 2, "engine": 3, "console": 4, "ui/model": 4, "ui": 5}
# The two programs' layers, which never include each other whatever their ranks.
PROGRAM_SIDES = {"console": "console", "ui/model": "ui", "ui": "ui"}
ENGINE_RANK = {name: rank for rank, name in enumerate(
    "common project settings tasks trees server compare upload operations".split())}
# Folders that an engine folder may not include even though they stand below it.
ENGINE_FORBIDDEN = {"compare": {"tasks", "server", "upload"}}
# What a C or C++ build can compile or include: every such file under src/ must have a layer.
SOURCE_EXTENSIONS = (".h", ".hpp", ".hh", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx")
# A directive that includes (GCC's #include_next and #import too; "%:" is the digraph of "#").
DIRECTIVE = re.compile(r"^\s*(?:#|%:)\s*(include_next|include|import)\b(.*)$")
QUOTED = re.compile(r'^\s*"([^"]+)"\s*$')
ANGLED = re.compile(r"^\s*<([^>]+)>\s*$")
# Qt's headers: <QString>, <QtGlobal>, <QtCore>, <QtConcurrent/QtConcurrentRun>, <qglobal.h>.
QT_HEADER = re.compile(r"^(Q[A-Z]\w*|Qt\w*(/.*)?|q\w+\.h)$")


def layer_of(path):
    """The (top layer, engine folder or None) of a path relative to src/, or None."""
    parts = path.split("/")
    if len(parts) < 2:
        return None
    if parts[0] == "ftp":
        return ("net" if len(parts) > 2 and parts[1] == "net" else "ftp"), None
    if parts[0] == "ui":
        return ("ui/model" if len(parts) > 2 and parts[1] == "model" else "ui"), None
    if parts[0] == "engine":
        return ("engine", parts[1]) if len(parts) > 2 and parts[1] in ENGINE_RANK else None
    if parts[0] in TOP_RANK:
        return parts[0], None
    return None


def unranked(path):
    """Why a file (relative to src/) has no layer, or None when it has one."""
    if layer_of(path) is not None:
        return None
    parts = path.split("/")
    if len(parts) < 2:
        return f"{path}, at the root of src/, has no place in the layers"
    if parts[0] != "engine":
        return f"{parts[0]} has no place in the layers"
    if len(parts) == 2:
        return f"{path}, at the engine's root, has no place in the engine's layers"
    return f"engine/{parts[1]} has no place in the engine's layers"


def offence(source, target):
    """Why a file of layer source including one of layer target goes upward, or None."""
    (src_top, src_folder), (tgt_top, tgt_folder) = source, target
    src_side, tgt_side = PROGRAM_SIDES.get(src_top), PROGRAM_SIDES.get(tgt_top)
    if src_side and tgt_side and src_side != tgt_side:
        return f"{tgt_top} and {src_top} are peers"
    if src_top != tgt_top:
        if TOP_RANK[tgt_top] > TOP_RANK[src_top]:
            return f"{tgt_top} is above {src_top}"
        if TOP_RANK[tgt_top] == TOP_RANK[src_top]:
            return f"{tgt_top} and {src_top} are peers"
        return None
    if src_top != "engine":
        return None
    if tgt_folder in ENGINE_FORBIDDEN.get(src_folder, ()):
        return f"engine/{src_folder} never includes engine/{tgt_folder}"
    if ENGINE_RANK[tgt_folder] > ENGINE_RANK[src_folder]:
        return f"engine/{tgt_folder} is above engine/{src_folder}"
    return None


# The tokens that matter to finding directives, in the order they are tried: comments, raw
# string literals (whose lines are no lines), string and character literals (ended by the end of
# their line when unclosed, as the compiler reads "#error don't"), names, numbers (so that the
# separator of 1'000 opens no literal), a line's end, and runs of anything else.
TOKEN = re.compile(r"""
    (?P<line_comment>//[^\n]*)
  | (?P<block_comment>/\*.*?(?:\*/|\Z))
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delimiter>[^()\\\s"]{0,16})\(.*?(?:\)(?P=delimiter)"|\Z))
  | (?P<literal>"(?:\\.|[^"\\\n])*"?|'(?:\\.|[^'\\\n])*'?)
  | (?P<name>[A-Za-z_]\w*)
  | (?P<number>\.?[0-9](?:[eEpP][+-]|'\w|[\w.])*)
  | (?P<newline>\n)
  | (?P<other>[^/"'A-Za-z_0-9.\n]+|.)
""", re.VERBOSE | re.DOTALL)


def logical_lines(text):
    """(physical line, text) of each logical line, read as the compiler reads it before it
    looks for directives: a backslash at a line's end joins the next line, and a comment is a
    blank (so a block comment may carry a directive over a line break); literals are kept
    whole, a raw string's line breaks turned into blanks."""
    text = text.lstrip("\ufeff").replace("\r\n", "\n")
    # Where each joined line break stood in the joined text, to give physical line numbers.
    splices = [match.start() - 2 * index
               for index, match in enumerate(re.finditer(r"\\\n", text))]
    text = text.replace("\\\n", "")
    breaks = [match.start() for match in re.finditer("\n", text)]

    def physical_line(offset):
        return bisect.bisect_left(breaks, offset) + bisect.bisect_left(splices, offset) + 1

    result, pieces, start = [], [], 0
    for token in TOKEN.finditer(text):
        kind = token.lastgroup
        if kind == "newline":
            result.append((physical_line(start), "".join(pieces)))
            pieces, start = [], token.end()
        elif kind == "block_comment":
            pieces.append(" ")
        elif kind == "raw":
            pieces.append(token.group().replace("\n", " "))
        elif kind != "line_comment":
            pieces.append(token.group())
    result.append((physical_line(start), "".join(pieces)))
    return result


def resolve(src, including, name, quoted):
    """The real path of the file an include names, or None when the project holds none."""
    candidates = [os.path.join(src, os.path.dirname(including), name)] if quoted else []
    candidates.append(os.path.join(src, name))
    for candidate in candidates:
        if os.path.isfile(candidate):
            return os.path.realpath(candidate)
    return None


def include_offences(src, relative, path):
    """(line, shown include, why, included file relative to src/ or None) for each include of a
    file, why being None when the include is clean."""
    layer = layer_of(relative)
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    for number, line in logical_lines(text):
        directive = DIRECTIVE.match(line)
        if not directive:
            continue
        rest = directive.group(2)
        quoted, angled = QUOTED.match(rest), ANGLED.match(rest)
        if not quoted and not angled:
            yield number, rest.strip(), "an include the check cannot follow", None
            continue
        name = (quoted or angled).group(1)
        shown = f'"{name}"' if quoted else f"<{name}>"
        found = resolve(src, relative, name, quoted is not None)
        if found is None:
            if quoted:
                yield number, shown, ("names no file of the project; a system header takes "
                                      "angle brackets"), None
            elif layer is not None and layer[0] != "ui" and QT_HEADER.match(name):
                yield number, shown, f"{layer[0]} never uses Qt", None
            continue
        target = os.path.relpath(found, src).replace(os.sep, "/")
        if target.startswith("../"):
            yield number, shown, "names a file outside src/", None
            continue
        why = unranked(target)
        if why is None and layer is not None:
            why = offence(layer, layer_of(target))
        yield number, shown, why, target


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src")
    src = os.path.realpath(src)
    queue = []
    for folder, _, files in sorted(os.walk(src)):
        for name in sorted(files):
            if name.endswith(SOURCE_EXTENSIONS):
                queue.append(os.path.relpath(os.path.join(folder, name), src).replace(
                    os.sep, "/"))
    # Files included but not named like sources are checked too, each once.
    seen, found = set(queue), 0
    for relative in queue:
        why = unranked(relative)
        if why:
            print(f"src/{relative}: has no layer ({why})")
            found += 1
        path = os.path.join(src, relative)
        for number, shown, why, target in include_offences(src, relative, path):
            if why:
                print(f"src/{relative}:{number}: includes {shown} ({why})")
                found += 1
            if target is not None and target not in seen:
                seen.add(target)
                queue.append(target)
    if found:
        print(f"layer check: {found} offence(s)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
