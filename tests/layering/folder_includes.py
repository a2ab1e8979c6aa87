#!/usr/bin/env python3
"""Checks the include arrows between the folders of the capture library, its public headers, the updater
and the platform against their written allow-list (folder_rules.txt). Prints every arrow the list does
not allow and fails:
- a folder without rules (a new folder states what it may include before it builds);
- an include of a folder the including folder may not use, unless the list names it as an exception;
- an exception that no longer happens (so the list shrinks as the exceptions are removed);
- a loop in the allow-list itself, and a quoted include that names no file of the tree.

usage: folder_includes.py SOURCE_ROOT [RULES_FILE]"""
import os
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
# Where the targets' include folders let a name resolve, in the compiler's order after the file's own folder.
SEARCH_ROOTS = ["", "include", "vumoupgrade", "platform", "platform/crash/include", "platform/appdc/include",
                "platform/upgradeutils/include", "platform/posix/include"]
CHECKED = ["screencapture", "vumoupgrade", "include", "platform"]
SOURCES = {".h", ".hpp", ".c", ".cc", ".cpp", ".inc"}


def read_rules(path):
    """Returns (allowed: folder -> set of folders, whole: folders whose rules cover their sub-folders,
    owners: header -> folder, exceptions: [(from, header, why)])."""
    allowed, whole, owners, exceptions = {}, set(), {}, []
    for number, raw in enumerate(path.read_text().splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        words = line.split()
        if words[0] == "owner" and len(words) == 3:
            owners[words[1]] = words[2]
        elif words[0] == "except" and len(words) >= 4:
            exceptions.append((words[1], words[2], " ".join(words[3:])))
        elif words[0].endswith("/...:"):
            allowed[words[0][:-5]] = set(words[1:])
            whole.add(words[0][:-5])
        elif words[0].endswith(":"):
            allowed[words[0][:-1]] = set(words[1:])
        else:
            sys.exit(f"{path}:{number}: cannot read: {raw}")
    return allowed, whole, owners, exceptions


def folder_of(relative, units, owners):
    """The listed folder a file of the tree belongs to: its owner, else the longest listed folder above it."""
    if relative in owners:
        return owners[relative]
    best = None
    for unit in units:
        if relative == unit or relative.startswith(unit + "/"):
            if best is None or len(unit) > len(best):
                best = unit
    return best


def rules_folder(folder, allowed, whole):
    """The folder whose rules apply: the folder's own, else that of the nearest folder above it whose rules
    cover their sub-folders; None without either."""
    if folder in allowed:
        return folder
    above = [unit for unit in whole if folder.startswith(unit + "/")]
    return max(above, key=len) if above else None


def resolve(root, source, kind, name):
    candidates = ([source.parent / name] if kind == '"' else []) + [root / base / name for base in SEARCH_ROOTS]
    for candidate in candidates:
        if candidate.is_file():
            # ".." steps decide the folder, links do not; a name that climbs out of the tree is not ours.
            normal = pathlib.Path(os.path.normpath(candidate))
            return normal.relative_to(root).as_posix() if normal.is_relative_to(root) else None
    return None


def find_loop(allowed):
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in sorted(allowed.get(node, ())):
            if state.get(nxt) == "open":
                return trail + [node, nxt]
            if nxt not in state:
                loop = visit(nxt, trail + [node])
                if loop:
                    return loop
        state[node] = "done"
        return None

    for node in sorted(allowed):
        if node not in state:
            loop = visit(node, [])
            if loop:
                return loop[loop.index(loop[-1]):]
    return None


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    rules = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else pathlib.Path(__file__).with_name("folder_rules.txt")
    allowed, whole, owners, exceptions = read_rules(rules)
    units = set(allowed) | {u for targets in allowed.values() for u in targets} | set(owners.values())
    problems = []

    loop = find_loop(allowed)
    if loop:
        problems.append("the allow-list runs in a loop: " + " -> ".join(loop))

    used = set()
    for top in CHECKED:
        for source in sorted((root / top).rglob("*")):
            if source.suffix not in SOURCES or not source.is_file():
                continue
            relative = source.relative_to(root).as_posix()
            folder = rules_folder(source.parent.relative_to(root).as_posix(), allowed, whole)
            if folder is None:
                problems.append(f"{relative}: its folder {source.parent.relative_to(root).as_posix()} "
                                f"has no rules in {rules.name}")
                continue
            for match in INCLUDE.finditer(source.read_text(errors="replace")):
                kind, name = match.groups()
                target = resolve(root, source, kind, name)
                if target is None:
                    if kind == '"':
                        problems.append(f"{relative}: \"{name}\" names no file of the tree")
                    continue
                to = folder_of(target, units, owners)
                own = folder_of(relative, units, owners)
                if to is None or to in (own, folder) or to in allowed[folder]:
                    continue
                hits = [e for e in exceptions
                        if e[1] == target and (e[0] == relative or relative.startswith(e[0] + "/"))]
                if hits:
                    used.update(hits)
                    continue
                problems.append(f"{relative}: includes {target} ({to}), which {folder} may not use")

    for exception in exceptions:
        if exception not in used:
            problems.append(f"exception no longer needed, remove it from {rules.name}: {exception[0]} {exception[1]}")

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
