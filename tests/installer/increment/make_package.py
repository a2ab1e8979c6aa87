#!/usr/bin/env python3
"""Writes a zip archive from a JSON list of entries, for the incremental installer's tests.

Each entry: {"name": str, "text": str, "mode": int}, or {"name", "link": target}, or {"name", "dir": true}.
Names are written exactly as given, hostile ones included.
"""
import json
import stat
import sys
import zipfile


def main():
    archive, spec = sys.argv[1], json.load(open(sys.argv[2]))
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as out:
        for entry in spec:
            info = zipfile.ZipInfo(entry["name"])
            info.create_system = 3
            if "link" in entry:
                info.external_attr = (stat.S_IFLNK | 0o777) << 16
                out.writestr(info, entry["link"])
            elif entry.get("dir"):
                info.external_attr = (stat.S_IFDIR | 0o755) << 16 | 0x10
                out.writestr(info, b"")
            else:
                info.external_attr = (stat.S_IFREG | entry.get("mode", 0o644)) << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                out.writestr(info, entry["text"])


if __name__ == "__main__":
    main()
