#!/usr/bin/env python3
"""Builds out/demo/index.html from what the demo's stages left in out/demo/: every PNG there, grouped
by folder, and the notes the stages appended to page.tsv (kind, path relative to out/demo, text):
  section  <folder>    the heading of a folder's pictures
  picture  <file.png>  the line under a picture
  rate     <file.txt>  a vumo-capture run's output, whose "rate:" line goes into the rates table
  log      <file>      a log worth reading, listed with what it holds
A picture or folder without a note still shows, named after its file.

usage: build_page.py <out/demo>"""
import html
import pathlib
import re
import sys


def read_notes(root):
    notes = {"section": {}, "picture": {}, "rate": {}, "log": {}}
    page = root / "page.tsv"
    if page.exists():
        for line in page.read_text().splitlines():
            kind, path, text = (line.split("\t", 2) + ["", ""])[:3]
            if kind in notes:
                notes[kind][path] = text
    return notes


def pictures_by_folder(root):
    folders = {}
    for png in sorted(root.rglob("*.png")):
        relative = png.relative_to(root)
        if any(part.startswith(".") for part in relative.parts):
            continue
        folders.setdefault(relative.parent.as_posix(), []).append(relative.as_posix())
    return folders


def ordered(root, folders, notes):
    """Folders in the order the stages made them; in each, the noted pictures in note order first."""
    noted = list(notes["picture"])
    rank = lambda path: (noted.index(path) if path in noted else len(noted), path)
    first_made = lambda folder: min((root / path).stat().st_mtime for path in folders[folder])
    return [(folder, sorted(folders[folder], key=rank)) for folder in sorted(folders, key=first_made)]


def humane(path):
    return re.sub(r"[-_]+", " ", pathlib.Path(path).stem)


def rates_table(root, notes):
    rows = []
    for path, text in notes["rate"].items():
        output = root / path
        found = re.search(r"^rate:\s+(.*)$", output.read_text(), re.M) if output.exists() else None
        rate = found.group(1) if found else "no frames (see " + path + ")"
        rows.append(f"<tr><td>{html.escape(text)}</td><td>{html.escape(rate)}</td></tr>")
    if not rows:
        return ""
    return ("<h2>Measured capture rates</h2><table><tr><th>capture</th><th>rate</th></tr>"
            + "".join(rows) + "</table>")


def logs_list(notes):
    items = [f'<li><a href="{html.escape(path)}">out/demo/{html.escape(path)}</a>: {html.escape(text)}</li>'
             for path, text in notes["log"].items()]
    return "<h2>Logs</h2><ul>" + "".join(items) + "</ul>" if items else ""


def section(folder, files, notes):
    title = notes["section"].get(folder, humane(folder) if folder != "." else "pictures")
    cards = []
    for path in files:
        caption = notes["picture"].get(path, humane(path))
        cards.append(f'<figure><a href="{html.escape(path)}"><img src="{html.escape(path)}" loading="lazy"></a>'
                     f"<figcaption>{html.escape(caption)}</figcaption></figure>")
    return f"<h2>{html.escape(title)}</h2><p class=path>out/demo/{html.escape(folder)}/</p>" + "".join(cards)


STYLE = """body{font:15px sans-serif;margin:2em;max-width:1400px}h2{margin-top:2em;border-bottom:1px solid #ccc}
.path{color:#666;font-family:monospace;margin:0 0 .5em}
figure{display:inline-table;width:1px;vertical-align:top;margin:0 1em 1em 0}
figcaption{display:table-caption;caption-side:bottom;font-size:13px;min-width:200px}
img{max-width:660px;max-height:240px;border:1px solid #ddd;background:#eee}
table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:.3em .6em;text-align:left}"""


def main():
    root = pathlib.Path(sys.argv[1])
    notes = read_notes(root)
    folders = pictures_by_folder(root)
    body = [f"<h1>The demo's run</h1><p>Every picture the demo took, folder by folder; click one for its full "
            f"size.</p>", rates_table(root, notes), logs_list(notes)]
    body += [section(folder, files, notes) for folder, files in ordered(root, folders, notes)]
    (root / "index.html").write_text(f"<!doctype html><meta charset=utf-8><title>Demo</title>"
                                     f"<style>{STYLE}</style>" + "".join(body) + "\n")
    print(f"summary page: {root / 'index.html'} ({sum(map(len, folders.values()))} pictures)")


if __name__ == "__main__":
    main()
