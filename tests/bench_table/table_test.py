#!/usr/bin/env python3
"""bench/run.sh's table from canned benchmark output: figures read, goals judged, a missing anchor, a
benchmark that printed no figure and one run.sh does not list yet each get their row.

usage: table_test.py <source-dir>"""
import pathlib
import shutil
import subprocess
import sys
import tempfile

source = pathlib.Path(sys.argv[1])
with tempfile.TemporaryDirectory() as work:
    raw = pathlib.Path(work, "raw")
    shutil.copytree(source / "tests/bench_table/raw", raw)
    (raw / "newcomer.unlisted").write_text("bench/run.sh: bench/newcomer is not in its list yet\n")
    target = pathlib.Path(work, "results.md")
    subprocess.run([sys.executable, source / "bench/table/build_table.py", raw, target], check=True)
    rows = {tuple(cell.strip() for cell in line.strip("|").split("|")) for line in target.read_text().splitlines()[2:]}

expected = {
    ("screen capture CPU per frame", "ffmpeg", "anchor missing", "", ""),
    ("MD5 of 512 MiB", "md5sum", "1.022", "<= 1.1", "holds"),
    ("download of 256 MiB", "curl -o", "0.511", "<= 1.1", "holds"),
    ("bilinear scale 1080p to 720p", "libswscale bilinear", "0.095", "<= 1", "holds"),
    ("1080p SHM grab time of the display", "2 ms", "0.496", "<= 0.5", "holds"),
    ("log lines written per s, 4 threads, worst size", "plain spdlog", "0.860", ">= 0.9", "misses"),
    ("log caller p50 latency, 1 thread, worst size", "plain spdlog", "1.620", "<= 1.5", "misses"),
    ("status checks of 8 tracked windows", "one 60 fps frame", "0.061", "<= 0.05", "misses"),
    ("memory under a setter flood from 8 threads", "a flood a fifth as long", "1.003", "<= 1.25", "holds"),
    ("latency of the request after a setter flood", "one 15 fps frame", "0.019", "<= 1", "holds"),
    ("updater start-up", "", "no figure", "", "see out/bench/raw/updater_startup.txt"),
    ("Wayland 720p capture CPU per frame, 30 fps", "pipewiresrc ! fakesink", "6.180", "reported", "—"),
    ("Wayland 720p capture CPU per frame, 30 fps", "pipewiresrc ! videoconvert ! BGRA ! fakesink", "0.710", "<= 1",
     "holds"),
    ("window path CPU per frame, one window, mode 1, still screen, 30 fps, steady", "ffmpeg -f x11grab, same size",
     "1.081", "<= 0.8", "misses"),
    ("window path CPU per frame, one window, mode 1, still screen, 30 fps", "ffmpeg -f x11grab, same size",
     "0.395", "reported", "—"),
    ("newcomer", "", "not run", "", "not in bench/run.sh's list yet"),
}
missing = expected - rows
if missing:
    sys.exit("rows missing from the table:\n" + "\n".join(map(str, sorted(missing))) +
             "\ntable:\n" + "\n".join(map(str, sorted(rows))))
print(f"{len(rows)} rows, all expected ones present")
