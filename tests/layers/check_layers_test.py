#!/usr/bin/env python3
"""The layer check against small source trees, one planted include per case."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                     "check_layers.py")

# (file below src/, the line it holds, the offence the check must name, or None when clean)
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
     "engine/jobs has no place in the engine's layers"),
    # Qt stays in the windowed program's widgets.
    ("ui/model/Rows.cpp", "#include <QString>", "ui/model never uses Qt"),
    ("ui/model/Rows.cpp", "#include <QtCore/QString>", "ui/model never uses Qt"),
    ("engine/trees/Tree.cpp", "#include <qglobal.h>", "engine never uses Qt"),
    ("ui/model/Rows.cpp", "#include <string>", None),
    ("ui/mainwindow/MainFrame.cpp", "#include <QWidget>", None),
]


def run_check(path, line):
    with tempfile.TemporaryDirectory() as src:
        os.makedirs(os.path.join(src, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(src, path), "w", encoding="utf-8") as f:
            f.write(line + "\n")
        return subprocess.run([sys.executable, CHECK, src], capture_output=True, text=True)


class CheckLayersTest(unittest.TestCase):
    def test_planted_includes(self):
        for path, line, offence in CASES:
            with self.subTest(path=path, line=line):
                result = run_check(path, line)
                if offence is None:
                    self.assertEqual(result.returncode, 0, result.stdout)
                    self.assertEqual(result.stdout, "")
                else:
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertIn(f"src/{path}", result.stdout)
                    self.assertIn(f"({offence})", result.stdout)

    def test_source_tree_is_clean(self):
        result = subprocess.run([sys.executable, CHECK], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main()
