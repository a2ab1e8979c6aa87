#!/usr/bin/env python3
"""Shows that the folders' allow-lists hold when compiling, not only in the include check: with the include
folders and definitions of each folder's own target, a header of every folder it may not see is looked up
(preprocessed) under each name it can be included by, and the look-up must fail on that very header. A
folder may see what its allow-list names and whatever those folders' headers include in turn (they are
compiled along with it). As a control, a header of the folder itself must preprocess whole.

usage: include_roots.py SOURCE_ROOT RULES_FILE COMPILER FOLDER|DIR,DIR...|DEFINITION,DEFINITION... ..."""
import pathlib
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import folder_includes  # noqa: E402

HEADERS = {".h", ".hpp"}


def headers_of(root, folder, whole):
    """The headers of a folder, of its sub-folders too when its rules cover them."""
    pattern = "**/*" if whole else "*"
    return sorted(p for p in (root / folder).glob(pattern) if p.suffix in HEADERS and p.is_file())


def physical_folder(relative, folders):
    """The listed folder a file lies in, by where it is (an owner line does not move a file at compile time)."""
    return folder_includes.folder_of(relative, folders, {})


def needs_of_headers(root, folders, whole):
    """Folder -> the folders its headers include."""
    needs = {}
    for folder in folders:
        found = set()
        for header in headers_of(root, folder, folder in whole):
            for match in folder_includes.INCLUDE.finditer(header.read_text(errors="replace")):
                kind, name = match.groups()
                target = folder_includes.resolve(root, header, kind, name)
                to = physical_folder(target, folders) if target else None
                if to and to != folder:
                    found.add(to)
        needs[folder] = found
    return needs


def visible(folder, allowed, needs):
    """What a folder's target may compile against: itself, its allow-list, and what their headers need."""
    seen, todo = set(), [folder] + sorted(allowed.get(folder, ()))
    while todo:
        current = todo.pop()
        if current in seen:
            continue
        seen.add(current)
        todo.extend(needs.get(current, ()))
    return seen


def spellings(root, header):
    """Every name an include can find the header by: its path from each search root that holds it."""
    relative = header.relative_to(root).as_posix()
    names = []
    for base in folder_includes.SEARCH_ROOTS:
        prefix = base + "/" if base else ""
        if relative.startswith(prefix):
            names.append(relative[len(prefix):])
    return names


def look_up(compiler, dirs, definitions, name, scratch):
    """(found: the header itself was found, whole: it preprocessed without error, compiler's message)."""
    command = [compiler, "-std=c++17", "-E", "-P", "-x", "c++", "-", "-o", "/dev/null"]
    command += ["-I" + d for d in dirs] + ["-D" + d for d in definitions]
    run = subprocess.run(command, input=f'#include "{name}"\n', capture_output=True, text=True, cwd=scratch)
    missing = f"fatal error: {name}: No such file or directory" in run.stderr
    return not missing, run.returncode == 0, run.stderr.strip().splitlines()[:3]


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    allowed, whole, _, _ = folder_includes.read_rules(pathlib.Path(sys.argv[2]))
    compiler = sys.argv[3]
    targets = {}
    for argument in sys.argv[4:]:
        folder, dirs, definitions = argument.split("|")
        targets[folder] = ([d for d in dirs.split(",") if d], [d for d in definitions.split(",") if d])
    folders = set(allowed) | {u for listed in allowed.values() for u in listed}
    needs = needs_of_headers(root, folders, whole)
    probes = {f: headers_of(root, f, f in whole) for f in sorted(folders)}
    problems, looked = [], 0
    with tempfile.TemporaryDirectory() as scratch:
        for folder, (dirs, definitions) in sorted(targets.items()):
            own = probes.get(folder)
            if not own:
                problems.append(f"{folder}: no header to look up")
                continue
            if not any(look_up(compiler, dirs, definitions, name, scratch)[1] for name in spellings(root, own[0])):
                problems.append(f"{folder}: its own header {own[0].relative_to(root)} does not preprocess with "
                                "its target's include folders")
            may_see = visible(folder, allowed, needs)
            for other, headers in probes.items():
                if other in may_see or not headers:
                    continue
                for name in spellings(root, headers[0]):
                    looked += 1
                    found, _, message = look_up(compiler, dirs, definitions, name, scratch)
                    if found:
                        problems.append(f"{folder}: finds \"{name}\" of {other}, which it may not use: "
                                        + " / ".join(message or ["found"]))
    for problem in problems:
        print(problem)
    print(f"{len(targets)} folders, {looked} look-ups of folders they may not use")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
