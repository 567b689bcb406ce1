#!/usr/bin/env python3
"""The layer check against small source trees, one planted file per case."""

import contextlib
import importlib.util
import io
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                     "check_layers.py")
_SPEC = importlib.util.spec_from_file_location("check_layers", CHECK)
CHECK_MODULE = importlib.util.module_from_spec(_SPEC)
_SPEC.loader.exec_module(CHECK_MODULE)

# Every case plants one file in a small clean tree that holds the files the cases include (so
# that each include names a file, as it must); a fourth item plants further files of the case.
TREE = [
    "console/ConsoleSync.h", "engine/common/PathHelpers.h",
    "engine/compare/SyncModel.h", "engine/operations/Downloads.h", "engine/tasks/Task.h",
    "engine/upload/UploadJob.h", "engine/upload/UploadTasks.h", "ftp/FTPSession.h",
    "ftp/net/TcpConnect.h", "ui/mainwindow/MainFrame.h", "ui/model/Rows.h",
    "ui/model/controls/DisplayTexts.h",
]

# (file below src/, the line it holds, the offence the check must name or None when clean,
#  and optionally {further file: the line it holds})
CASES = [
    # The two programs are peers, whichever way the include runs.
    ("console/Main.cpp", '#include "ui/mainwindow/MainFrame.h"', "ui and console are peers"),
    ("ui/mainwindow/MainFrame.cpp", '#include "console/ConsoleSync.h"', "console and ui are peers"),
    ("ui/model/Rows.cpp", '#include "console/ConsoleSync.h"', "console and ui/model are peers"),
    ("ui/model/Rows.cpp", '#include "ui/mainwindow/MainFrame.h"', "ui is above ui/model"),
    ("ui/mainwindow/MainFrame.cpp", '#include "ui/model/Rows.h"', None),
    ("ui/mainwindow/MainFrame.cpp", '#include "engine/upload/UploadJob.h"', None),
    # Upward includes between the libraries.
    ("ftp/net/TcpConnect.cpp", '#include "ftp/FTPSession.h"', "ftp is above net"),
    ("engine/trees/Tree.cpp", '#include "console/ConsoleSync.h"', "console is above engine"),
    ("ftp/FTPSession.cpp", '#include "ftp/net/TcpConnect.h"', None),
    # The engine's folders.
    ("engine/compare/Model.h", '#include "engine/tasks/Task.h"',
     "engine/compare never includes engine/tasks"),
    ("engine/tasks/Task.h", '#include "engine/upload/UploadJob.h"',
     "engine/upload is above engine/tasks"),
    ("engine/upload/UploadJob.cpp", '#include "engine/compare/SyncModel.h"', None),
    ("engine/operations/Downloads.cpp", '#include "engine/upload/UploadTasks.h"', None),
    ("engine/upload/UploadJob.cpp", '#include "engine/operations/Downloads.h"',
     "engine/operations is above engine/upload"),
    ("engine/operations/Downloads.cpp", '#include "ui/model/controls/DisplayTexts.h"',
     "ui/model is above engine"),
    ("engine/jobs/Job.cpp", '#include "engine/common/PathHelpers.h"',
     "engine/jobs has no place in the engine's layers"),
    ("engine/upload/UploadJob.cpp", '#include "engine/jobs/Job.h"',
     "engine/jobs has no place in the engine's layers", {"engine/jobs/Job.h": ""}),
    # Qt stays in the windowed program's widgets.
    ("ui/model/Rows.cpp", "#include <QString>", "ui/model never uses Qt"),
    ("ui/model/Rows.cpp", "#include <QtCore/QString>", "ui/model never uses Qt"),
    ("engine/trees/Tree.cpp", "#include <qglobal.h>", "engine never uses Qt"),
    ("ui/model/Rows.cpp", "#include <string>", None),
    ("ui/mainwindow/MainFrame.cpp", "#include <QWidget>", None),
    # Qt's module and global headers, which have no slash.
    ("engine/trees/Tree.cpp", "#include <QtGlobal>", "engine never uses Qt"),
    ("engine/trees/Tree.cpp", "#include <QtCore>", "engine never uses Qt"),
    ("engine/trees/Tree.cpp", "#include <QtWidgets>", "engine never uses Qt"),
    ("engine/trees/Tree.cpp", "#include <QtConcurrent>", "engine never uses Qt"),
    ("ui/model/Rows.cpp", "#include <QtConcurrent>", "ui/model never uses Qt"),
    ("ui/mainwindow/MainFrame.cpp", "#include <QtConcurrent>", None),
    # A relative include is the file it names, found beside the including file first.
    ("ui/mainwindow/MainFrame.cpp", '#include "../../console/ConsoleSync.h"',
     "console and ui are peers"),
    ("ui/model/Rows.cpp", '#include "../../console/ConsoleSync.h"',
     "console and ui/model are peers"),
    ("ui/model/controls/Texts.cpp", '#include "../../mainwindow/MainFrame.h"',
     "ui is above ui/model"),
    ("engine/compare/Model.h", '#include "../tasks/Task.h"',
     "engine/compare never includes engine/tasks"),
    ("ui/model/Rows.cpp", '#include "controls/DisplayTexts.h"', None),
    ("engine/upload/UploadJob.cpp", '#include "../compare/SyncModel.h"', None),
    # An angle-bracket include of a project file (src/ is an include folder, so it compiles).
    ("engine/trees/Tree.cpp", "#include <console/ConsoleSync.h>", "console is above engine"),
    ("ui/model/Rows.cpp", "#include <ui/mainwindow/MainFrame.h>", "ui is above ui/model"),
    ("ui/mainwindow/MainFrame.cpp", "#include <ui/model/Rows.h>", None),
    # Every file a C or C++ build can include or compile is checked, whatever its extension.
    ("engine/tasks/Task.hpp", '#include "engine/upload/UploadJob.h"',
     "engine/upload is above engine/tasks"),
    ("ftp/net/Socket.inl", '#include "ftp/FTPSession.h"', "ftp is above net"),
    ("ftp/net/Socket.hh", '#include "ftp/FTPSession.h"', "ftp is above net"),
    ("ftp/net/Socket.ipp", '#include "ftp/FTPSession.h"', "ftp is above net"),
    ("ftp/net/Socket.c", '#include "ftp/FTPSession.h"', "ftp is above net"),
    ("ftp/net/Socket.cc", '#include "ftp/FTPSession.h"', "ftp is above net"),
    ("ftp/net/Socket.cxx", '#include "ftp/FTPSession.h"', "ftp is above net"),
    # ...and so is a file included under any other name, through which a layer could reach up.
    ("engine/tasks/Codes.def", '#include "engine/upload/UploadJob.h"',
     "engine/upload is above engine/tasks",
     {"engine/tasks/Task.cpp": '#include "engine/tasks/Codes.def"'}),
    ("engine/tasks/Notes.txt", '#include "engine/upload/UploadJob.h"', None),
    # A file at the engine's root has no rank, so it could join any two engine layers.
    ("engine/Bridge.h", '#include "engine/operations/Downloads.h"',
     "engine/Bridge.h, at the engine's root, has no place in the engine's layers"),
    ("engine/common/PathHelpers.cpp", '#include "engine/Bridge.h"',
     "engine/Bridge.h, at the engine's root, has no place in the engine's layers",
     {"engine/Bridge.h": ""}),
    # A new folder under src/, or a file at its root, has no layer either.
    ("tools/Helper.cpp", '#include "console/ConsoleSync.h"', "tools has no place in the layers"),
    ("tools/Helper.cpp", "", "tools has no place in the layers"),
    ("console/Main.cpp", '#include "tools/Helper.h"', "tools has no place in the layers",
     {"tools/Helper.h": '#include "ui/mainwindow/MainFrame.h"'}),
    ("Bridge.h", '#include "ui/mainwindow/MainFrame.h"',
     "Bridge.h, at the root of src/, has no place in the layers"),
    # Includes the check cannot read as a file name are offences, not skipped.
    ("engine/trees/Tree.cpp", "#include CONSOLE_HEADER", "an include the check cannot follow"),
    ("engine/trees/Tree.cpp", "#include CONSOLE_HEADER()", "an include the check cannot follow"),
    # A comment inside the directive is a blank to the compiler, and to the check.
    ("engine/trees/Tree.cpp", '#include /* the console */ "console/ConsoleSync.h"',
     "console is above engine"),
    ("engine/trees/Tree.cpp", '#include_next "console/ConsoleSync.h"', "console is above engine"),
    ("engine/trees/Tree.cpp", '%:include "console/ConsoleSync.h"', "console is above engine"),
    ("engine/trees/Tree.cpp", '/* a comment\n */ #include "console/ConsoleSync.h"',
     "console is above engine"),
    ("engine/trees/Tree.cpp", '#include \\\n"console/ConsoleSync.h"', "console is above engine"),
    ("engine/trees/Tree.cpp", '#include "QString"',
     "names no file of the project; a system header takes angle brackets"),
    ("engine/trees/Tree.cpp", '#include "../../../tests/support/Fake.h"',
     "names a file outside src/", {"../tests/support/Fake.h": ""}),
    # What is in a comment or a string is no include.
    ("engine/trees/Tree.cpp", '// #include "console/ConsoleSync.h"', None),
    ("engine/trees/Tree.cpp", 'const char *text = R"(\n#include "console/ConsoleSync.h"\n)";',
     None),
    # ...but a comment's or a string's opening inside a string opens nothing.
    ("engine/trees/Tree.cpp", 'const char *text = R"x(/*)x";\n#include "console/ConsoleSync.h"',
     "console is above engine"),
    ("engine/trees/Tree.cpp", 'const char *text = "/*";\n#include "console/ConsoleSync.h"',
     "console is above engine"),
]


def run_check(path, line, further):
    with tempfile.TemporaryDirectory() as root:
        src = os.path.join(root, "src")
        planted = {name: "" for name in TREE}
        planted.update(further)
        planted[path] = line
        for name, text in planted.items():
            os.makedirs(os.path.dirname(os.path.join(src, name)), exist_ok=True)
            with open(os.path.join(src, name), "w", encoding="utf-8") as f:
                f.write(text + "\n")
        # In this process, which is many times faster than an interpreter per case.
        printed, argv = io.StringIO(), sys.argv
        sys.argv = [CHECK, src]
        try:
            with contextlib.redirect_stdout(printed):
                returncode = CHECK_MODULE.main()
        finally:
            sys.argv = argv
        return returncode, printed.getvalue()


class CheckLayersTest(unittest.TestCase):
    def test_planted_includes(self):
        for path, line, offence, *further in CASES:
            with self.subTest(path=path, line=line):
                returncode, printed = run_check(path, line, further[0] if further else {})
                if offence is None:
                    self.assertEqual(returncode, 0, printed)
                    self.assertEqual(printed, "")
                else:
                    self.assertEqual(returncode, 1, printed)
                    named = [shown for shown in printed.splitlines()
                             if shown.startswith(f"src/{path}:") and shown.endswith(f"({offence})")]
                    self.assertTrue(named, printed)

    def test_source_tree_is_clean(self):
        result = subprocess.run([sys.executable, CHECK], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main()
