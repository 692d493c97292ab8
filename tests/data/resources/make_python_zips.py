#!/usr/bin/env python3
"""Writes the ZIP fixtures made by Python's zipfile (run in this folder)."""
import zipfile

FILES = {"a.txt": b"alpha", "dir/b.txt": b"bravo bravo", "dir/empty.txt": b""}


def write(name, comment=b"", force_zip64=False):
    with zipfile.ZipFile(name, "w", compression=zipfile.ZIP_STORED) as archive:
        for entry, data in FILES.items():
            with archive.open(entry, "w", force_zip64=force_zip64) as out:
                out.write(data)
        archive.comment = comment


write("python.zip")
write("python-zip64.zip", force_zip64=True)
write("python-comment.zip", comment=b"PK" + b"c" * 298)
