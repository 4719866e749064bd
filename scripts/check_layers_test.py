#!/usr/bin/env python3
"""Tests of scripts/check-layers on small trees made for each case."""

import importlib.machinery
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-layers")


def load_script():
    loader = importlib.machinery.SourceFileLoader("check_layers", SCRIPT)
    found = importlib.util.spec_from_loader("check_layers", loader)
    module = importlib.util.module_from_spec(found)
    loader.exec_module(module)
    return module


def run_on(files):
    """Writes files ({path: text}) into a fresh tree and runs the script there."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
        return done.returncode, done.stderr


# A tree that keeps every rule: includes downwards, of the folder itself, beside the file, a test
# using its folder and the shared fixtures, the standard library everywhere, Qt in a window.
CLEAN = {
    "src/util/error.h": "#pragma once\n#include <string>\n",
    "src/codec/byte_order.h": "#pragma once\n",
    "src/expr/expr_eval.cpp": '#include "expr/expr_eval.h"\n#include "codec/byte_order.h"\n'
    '#include "util/error.h"\n',
    "src/expr/expr_eval.h": "#pragma once\n",
    "src/data/seis_file.h": '#pragma once\n#include "headers/seis_hdr_descr.h"\n#include "expr/expr_eval.h"\n',
    "src/headers/seis_hdr_descr.h": "#pragma once\n",
    "src/view/t_view.cpp": '#include <QWidget>\n#include "plot/gfx_seis_obj.h"\n#include "util/error.h"\n',
    "src/app/t_main.cpp": '#include <QMainWindow>\n#include "view/t_view.h"\n#include "panels/t_bin_header.h"\n',
    "tests/expr/expr_eval_test.cpp": '#include <gtest/gtest.h>\n#include "expr/expr_eval.h"\n'
    '#include "codec/byte_order.h"\n#include "support/test_paths.h"\n#include "expr_test_env.h"\n',
    "tests/support/canvas_difference.h": '#pragma once\n#include "graphics/gfx.h"\n',
    "tests/app/main_window_fixture.h": '#pragma once\n#include "app/t_main.h"\n',
    "tests/app/hdr_list_test.cpp": '#include "app/main_window_fixture.h"\n#include "dialogs/t_about.h"\n',
}


class CheckLayersTest(unittest.TestCase):
    def test_a_tree_that_keeps_the_rules_passes(self):
        code, err = run_on(CLEAN)
        self.assertEqual((code, err), (0, ""))

    def test_each_broken_rule_is_reported_with_file_line_and_rule(self):
        cases = [
            # (file, text, the message expected on stderr)
            ("src/expr/expr_bad.cpp", '#include "expr/expr_eval.h"\n#include "graphics/gfx.h"\n',
             'src/expr/expr_bad.cpp:2: #include "graphics/gfx.h": expr may not include graphics/'),
            ("src/headers/side.h", '#pragma once\n#include "graphics/gfx.h"\n',
             "src/headers/side.h:2: #include \"graphics/gfx.h\": headers may not include graphics/"),
            ("src/data/up.cpp", '\n\n#include "plot/gfx_seis_obj.h"\n',
             'src/data/up.cpp:3: #include "plot/gfx_seis_obj.h": data may not include plot/'),
            ("src/view/v.cpp", '#include "cli/cli_command.h"\n',
             'src/view/v.cpp:1: #include "cli/cli_command.h": view may not include cli/'),
            ("src/cli/c.cpp", '#include "view/t_seis_win_tmp.h"\n',
             'src/cli/c.cpp:1: #include "view/t_seis_win_tmp.h": cli may not include view/'),
            ("src/panels/p.cpp", '#include "dialogs/t_about.h"\n',
             'src/panels/p.cpp:1: #include "dialogs/t_about.h": panels may not include dialogs/'),
            ("src/data/q.cpp", "#include <QString>\n",
             "src/data/q.cpp:1: #include <QString>: data is Qt-free and may not include a Qt header"),
            ("src/cli/q.cpp", "#include <QtCore/qglobal.h>\n",
             "src/cli/q.cpp:1: #include <QtCore/qglobal.h>: cli is Qt-free"),
            ("src/util/u.cpp", '#include "nowhere/x.h"\n',
             'src/util/u.cpp:1: #include "nowhere/x.h": nowhere/ is not a folder of the layer table'),
            ("src/util/r.cpp", '#include "../codec/byte_order.h"\n',
             'src/util/r.cpp:1: #include "../codec/byte_order.h": name project files from their folder'),
            ("src/util/a.cpp", "#include <codec/byte_order.h>\n",
             "src/util/a.cpp:1: #include <codec/byte_order.h>: include project files with quotes"),
            ("tests/panels/t.cpp", '#include "panels/t_hdr_list.h"\n#include "app/main_window_fixture.h"\n',
             'tests/panels/t.cpp:2: #include "app/main_window_fixture.h": panels may not include app/'),
            ("tests/codec/t.cpp", '#include "graphics/gfx.h"\n',
             'tests/codec/t.cpp:1: #include "graphics/gfx.h": codec may not include graphics/'),
            ("tests/support/s.h", '#include "data/seis_file.h"\n',
             'tests/support/s.h:1: #include "data/seis_file.h": support may not include data/'),
            ("src/newfolder/s.cpp", '#include "data/seis_file.h"\n',
             "src/newfolder/: this folder is not declared: add it to SRC_LAYERS in scripts/check-layers"),
            ("tests/misc/m.cpp", "\n", "tests/misc/: this folder tests no declared folder"),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path):
                code, err = run_on({**CLEAN, path: text})
                self.assertEqual(code, 1, err)
                self.assertIn(expected, err)
                self.assertIn("check-layers: 1 include(s) break the layer table", err)

    def test_every_break_in_a_file_is_reported(self):
        code, err = run_on({**CLEAN, "src/util/two.cpp": '#include "data/a.h"\n#include "plot/b.h"\n'})
        self.assertEqual(code, 1)
        self.assertIn("src/util/two.cpp:1:", err)
        self.assertIn("src/util/two.cpp:2:", err)

    def test_the_table_refuses_unknown_uses_and_circles(self):
        module = load_script()
        self.assertEqual(module.table_errors({"a": {"uses": []}, "b": {"uses": ["a"]}}), [])
        self.assertIn("b uses c, which is not in the table",
                      " ".join(module.table_errors({"b": {"uses": ["c"]}})))
        circle = module.table_errors({"a": {"uses": ["c"]}, "b": {"uses": ["a"]}, "c": {"uses": ["b"]}})
        self.assertTrue(any("circle" in e for e in circle), circle)

    def test_the_build_gets_each_folder_with_its_kind_and_uses(self):
        done = subprocess.run([sys.executable, SCRIPT, "--cmake"], capture_output=True, text=True, check=True)
        lines = dict(line.split(" ", 1) for line in done.stdout.splitlines())
        module = load_script()
        self.assertEqual(set(lines), set(module.SRC_LAYERS))
        self.assertEqual(lines["util"], "core -")
        self.assertEqual(lines["expr"], "core util,codec")
        self.assertEqual(lines["remote"], "core util,platform")
        self.assertEqual(lines["data"], "core util,codec,platform,expr,headers,remote")
        self.assertEqual(lines["cli"], "program output,plot,survey")
        self.assertEqual(lines["app"], "qt panels,dialogs,hardcopy,survey_win")
        self.assertEqual(lines["survey_win"], "qt view,survey")


if __name__ == "__main__":
    unittest.main()
