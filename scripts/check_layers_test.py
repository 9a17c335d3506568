#!/usr/bin/env python3
"""The layering check against small trees, each with one fault (or none)."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_layers  # noqa: E402

CLEAN = {
    "quorin/core/store/data_center.h": "",
    "quorin/core/analysis/auto_eq.h": '#include "quorin/core/store/data_center.h"\n#include <vector>\n',
    "quorin/ui/equalizer/graph/curve.h": '#include <QWidget>\n#include "quorin/core/analysis/auto_eq.h"\n',
    "quorin/ui/equalizer/page.h": '#include "quorin/ui/equalizer/graph/curve.h"\n',
}

CASES = [
    ("clean tree", {}, None),
    ("core includes Qt", {"quorin/core/analysis/auto_eq.h": "#include <QString>\n"}, "(the UI or Qt)"),
    ("core includes the UI",
     {"quorin/core/store/data_center.h": '#include "quorin/ui/equalizer/page.h"\n'}, "(the UI or Qt)"),
    ("folder includes one above it",
     {"quorin/core/store/data_center.h": '#include "quorin/core/analysis/auto_eq.h"\n'},
     "(store) includes quorin/core/analysis/auto_eq.h (analysis)"),
    ("graph includes its page",
     {"quorin/ui/equalizer/graph/curve.h": '#include "quorin/ui/equalizer/page.h"\n'},
     "(equalizer graph) includes quorin/ui/equalizer/page.h (pages)"),
    ("circle inside one folder",
     {"quorin/core/store/selection.h": '#include "quorin/core/store/data_center.h"\n',
      "quorin/core/store/data_center.h": '#include "quorin/core/store/selection.h"\n'},
     "units include one another"),
    ("folder outside every layer", {"quorin/core/sound/device.h": ""}, "belongs to no layer"),
]


class CheckLayersTest(unittest.TestCase):
    def test_cases(self):
        for name, changes, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                root = pathlib.Path(folder)
                for path, text in {**CLEAN, **changes}.items():
                    (root / path).parent.mkdir(parents=True, exist_ok=True)
                    (root / path).write_text(text, encoding="utf-8")
                problems = check_layers.check(root)
                if expected is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertTrue(any(expected in p for p in problems), problems)


if __name__ == "__main__":
    unittest.main()
