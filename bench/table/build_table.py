#!/usr/bin/env python3
"""Builds the benchmark table from what bench/run.sh left: <name>.txt (a benchmark's output) or
<name>.missing (the anchor program it needs, not installed) or
<name>.unlisted (a benchmark run.sh does not know yet). Writes Markdown.

usage: build_table.py <raw-dir> <results.md>"""
import pathlib
import re
import sys

from adapters import ADAPTERS


def rows_of(raw):
    names = list(ADAPTERS) + sorted({p.stem for p in raw.iterdir()} - set(ADAPTERS))
    for name in names:
        adapter, what = ADAPTERS.get(name, (None, name))
        missing, output = raw / f"{name}.missing", raw / f"{name}.txt"
        if missing.exists():
            yield (what, missing.read_text().strip(), "anchor missing", "", "")
            continue
        if (raw / f"{name}.unlisted").exists():
            yield (what, "", "not run", "", "not in bench/run.sh's list yet")
            continue
        if not output.exists():
            continue
        # Google Benchmark's own console reporter colours its lines even into a pipe.
        text = re.sub(r"\x1b\[[0-9;]*m", "", output.read_text(errors="replace"))
        found = adapter(text) if adapter else []
        if not found:
            yield (what, "", "no figure", "", f"see out/bench/raw/{name}.txt")
        for figure, anchor, ratio, goal, test in found:
            holds = "—" if test is None else ("holds" if test(ratio) else "misses")
            yield (figure, anchor, f"{ratio:.3f}", goal, holds)


def main():
    raw, target = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    lines = ["| figure | anchor | ratio | goal | holds |", "|---|---|---:|---|---|"]
    lines += ["| " + " | ".join(cells) + " |" for cells in rows_of(raw)]
    lines += ["", "Capture rows: each case runs its two tools in turn, whole runs and one-frame runs, and compares "
              "medians (5 rounds, 3 with --quick); \"steady\" takes each tool's start-up (its one-frame run) out. "
              "On a changing screen the X server's cost of drawing the scene alone is taken out of both sides."]
    target.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
