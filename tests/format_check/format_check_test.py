#!/usr/bin/env python3
"""scripts/format-check.sh in a small repository made of the project's two styles: each case changes the
tree after one commit and says whether the check passes and what it prints (well under ten seconds).

usage: format_check_test.py SOURCE_ROOT"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

source = pathlib.Path(sys.argv[1])
GOOGLE_OLD = "int  old( int x ){return x;}\n"  # not in style, committed before BASE
QT_FUNCTION = "int f(int x)\n{\n    x += 1;\n    return x;\n}\n"
GOOGLE_FUNCTION = "int f(int x) {\n  x += 1;\n  return x;\n}\n"
CAPTURE = "screencapture/a.cpp"
UPDATER = "vumoupgrade/b.cpp"
UNSTYLED = "platform/appdc/c.cpp"

CASES = [
    ("nothing changed", {}, 0, "no changed source"),
    ("a new line in the capture style", {CAPTURE: GOOGLE_OLD + "int added(int x) { return x; }\n"}, 0,
     "in their folders' style"),
    ("a new line out of the capture style", {CAPTURE: GOOGLE_OLD + "int  added( int x ){return x;}\n"}, 1,
     "+int added(int x) { return x; }"),
    ("a function in the Qt style in the updater", {UPDATER: QT_FUNCTION}, 0, "in their folders' style"),
    ("a function in the capture style in the updater", {UPDATER: GOOGLE_FUNCTION}, 1, "vumoupgrade/b.cpp"),
    ("a function in the capture style in the library", {CAPTURE: GOOGLE_OLD + GOOGLE_FUNCTION}, 0,
     "in their folders' style"),
    ("a folder without a style", {UNSTYLED: "int  loose( int x ){return x;}\n"}, 0, "no changed source"),
    ("a link to a style", {"include/d.h": "int  loose( int x );\n"}, 1, "+int loose(int x);"),
]

failures = []
with tempfile.TemporaryDirectory() as work:
    repo = pathlib.Path(work)
    env = dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@t", GIT_COMMITTER_NAME="t",
               GIT_COMMITTER_EMAIL="t@t", GIT_CONFIG_GLOBAL="/dev/null", GIT_CONFIG_NOSYSTEM="1")

    def git(*args):
        return subprocess.run(["git", *args], cwd=repo, env=env, check=True, capture_output=True, text=True)

    (repo / "scripts").mkdir()
    for script in ("format-check.sh", "lib.sh"):
        shutil.copy(source / "scripts" / script, repo / "scripts" / script)
    for folder in ("screencapture", "vumoupgrade"):
        (repo / folder).mkdir()
        shutil.copy(source / folder / ".clang-format", repo / folder / ".clang-format")
    (repo / "include").mkdir()
    (repo / "include/.clang-format").symlink_to("../screencapture/.clang-format")
    (repo / "platform/appdc").mkdir(parents=True)
    for path in (CAPTURE, UNSTYLED):
        (repo / path).write_text(GOOGLE_OLD)
    git("init", "-q")
    git("add", "-A")
    git("commit", "-q", "-m", "base")
    base = git("rev-parse", "HEAD").stdout.strip()

    for name, files, want_rc, want_text in CASES:
        for path, text in files.items():
            (repo / path).write_text(text)
        git("add", "-A")  # new files count once they are tracked, as in a commit
        done = subprocess.run(["bash", "scripts/format-check.sh", base], cwd=repo, env=env, capture_output=True,
                              text=True)
        printed = done.stdout + done.stderr
        if done.returncode != want_rc or want_text not in printed:
            failures.append(f"{name}: rc {done.returncode}, wanted {want_rc} with {want_text!r}; printed:\n{printed}")
        git("reset", "-q", "--hard", base)
        git("clean", "-q", "-fd")

    done = subprocess.run(["bash", "scripts/format-check.sh", "no-such-commit"], cwd=repo, env=env,
                          capture_output=True, text=True)
    if done.returncode != 2:
        failures.append(f"an unknown base: rc {done.returncode}, wanted 2")

print("\n".join(failures) if failures else f"{len(CASES) + 1} cases hold")
sys.exit(1 if failures else 0)
