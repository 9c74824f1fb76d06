#!/usr/bin/env python3
"""Writes the binary fixtures with python3's plistlib, an independent writer.

The XML fixtures are written by hand; run this only to regenerate the
binary ones: python3 make_fixtures.py fixtures/
"""
import datetime
import plistlib
import sys
from pathlib import Path

out = Path(sys.argv[1] if len(sys.argv) > 1 else "fixtures")

archive = {
    "$version": 100000,
    "$archiver": "KeyedArchiver",
    "$top": {"root": plistlib.UID(1)},
    "$objects": [
        "$null",
        {"$class": plistlib.UID(3), "name": plistlib.UID(2), "count": 3},
        "shared name",
        {"$classname": "Thing", "$classes": ["Thing", "Base"]},
    ],
}
(out / "keyed_archive.bplist").write_bytes(plistlib.dumps(archive, fmt=plistlib.FMT_BINARY))

mixed = {
    "ints": [0, 1, 255, 256, 65535, 65536, 2**32, -1, -(2**63), 2**63 - 1, 2**63, 2**64 - 1],
    "reals": [0.0, -0.0, 0.1, 1e300, -2.5e-300, float("inf"), float("-inf")],
    "dates": [datetime.datetime(2001, 1, 1), datetime.datetime(1999, 12, 31, 23, 59, 59, 250000),
              datetime.datetime(9999, 12, 31, 23, 59, 59), datetime.datetime(1, 1, 1)],
    "data": [b"", b"\x00\x01\x02", bytes(range(256))],
    "strings": ["", "ascii", "é", "中文", "🎉 emoji", "tab\tnewline\n", "a" * 300],
    "same": ["repeat", "repeat", "repeat"],
    "bools": [True, False],
    "empty": {"array": [], "dict": {}},
    "z key first": 1,
    "a key second": 2,
}
(out / "mixed.bplist").write_bytes(plistlib.dumps(mixed, fmt=plistlib.FMT_BINARY, sort_keys=False))

many = {f"key{k:04}": [k, f"value {k}", k * 0.5] for k in range(400)}
(out / "many_objects.bplist").write_bytes(plistlib.dumps(many, fmt=plistlib.FMT_BINARY, sort_keys=False))
