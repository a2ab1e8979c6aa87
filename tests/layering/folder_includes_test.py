#!/usr/bin/env python3
"""folder_includes.py on small trees: each case is a tree, its rules, and whether the check passes with
which line printed (runs no build; well under a second).

usage: folder_includes_test.py"""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).with_name("folder_includes.py")
RULES = """include:
screencapture/low: include
screencapture/high: include screencapture/low
"""
CLEAN = {
    "include/public.h": "",
    "include/high_api.h": "",
    "screencapture/low/low.h": '#include "public.h"\n',
    "screencapture/high/high.cpp": '#include "screencapture/low/low.h"\n#include "high.h"\n',
    "screencapture/high/high.h": "",
}
UPWARD = {"screencapture/low/low.cpp": '#include "screencapture/high/high.h"\n'}
EXCEPT = "except screencapture/low/low.cpp screencapture/high/high.h to be removed: low.cpp moves up\n"

CASES = [
    ("clean tree", {}, "", 0, None),
    ("upward include", UPWARD, "", 1, "screencapture/low/low.cpp: includes screencapture/high/high.h"),
    ("upward include listed", UPWARD, EXCEPT, 0, None),
    ("upward include listed for the folder", UPWARD,
     "except screencapture/low screencapture/high/high.h to be removed\n", 0, None),
    ("exception of another file", {"screencapture/low/other.cpp": '#include "screencapture/high/high.h"\n'},
     EXCEPT, 1, "screencapture/low/other.cpp: includes"),
    ("stale exception", {}, EXCEPT, 1, "exception no longer needed"),
    ("folder without rules", {"screencapture/new/new.cpp": ""}, "", 1, "its folder screencapture/new has no rules"),
    ("loop in the rules", {}, "screencapture/low: screencapture/high\n", 1, "runs in a loop"),
    ("include of no file", {"screencapture/low/lost.cpp": '#include "gone.h"\n'}, "", 1, '"gone.h" names no file'),
    ("system header", {"screencapture/low/sys.cpp": "#include <vector>\n#include <sys/stat.h>\n"}, "", 0, None),
    ("public header of a higher floor", {"screencapture/low/api.cpp": '#include "high_api.h"\n'},
     "owner include/high_api.h screencapture/high\n", 1, "includes include/high_api.h (screencapture/high)"),
    ("sub-folder of a folder with rules of its own only", {"screencapture/low/deep/d.cpp": ""}, "", 1,
     "its folder screencapture/low/deep has no rules"),
    ("sub-folder of a folder whose rules cover it", {"screencapture/low/deep/d.cpp": '#include "public.h"\n'},
     "screencapture/low/...: include\n", 0, None),
    ("sub-folder bound by the rules above it",
     {"screencapture/low/deep/d.cpp": '#include "screencapture/high/high.h"\n'}, "screencapture/low/...: include\n", 1,
     "screencapture/low/deep/d.cpp: includes screencapture/high/high.h"),
    ("upward include through ..", {"screencapture/low/up.cpp": '#include "../high/high.h"\n'}, "", 1,
     "screencapture/low/up.cpp: includes screencapture/high/high.h"),
    ("bare name resolved in the own folder first", {"screencapture/low/public.h": "",
                                                    "screencapture/low/own.cpp": '#include "public.h"\n'},
     "owner include/public.h screencapture/high\n", 0, None),
]

failures = []
for name, extra, rules_extra, want_rc, want_line in CASES:
    with tempfile.TemporaryDirectory() as work:
        root = pathlib.Path(work)
        for path, text in {**CLEAN, **extra}.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(text)
        rules = root / "rules.txt"
        # Later lines for a folder replace earlier ones, so a case can rewrite one folder's list.
        rules.write_text(RULES + rules_extra)
        done = subprocess.run([sys.executable, CHECK, root, rules], capture_output=True, text=True)
    if done.returncode != want_rc or (want_line and want_line not in done.stdout):
        failures.append(f"{name}: rc {done.returncode}, wanted {want_rc} with {want_line!r}; printed:\n"
                        f"{done.stdout}{done.stderr}")
print("\n".join(failures) if failures else f"{len(CASES)} cases hold")
sys.exit(1 if failures else 0)
