#!/usr/bin/env python3
"""The JSON tests' independent peer: python3's json module, run as a process.

  canon FILE...   prints one canonical line per JSON file, in the form of
                  plistlib_peer.py's "canon --as-xml" (a UID is the one-key
                  dictionary it is in JSON); a file json refuses prints
                  ["unreadable", ...].
  write IN OUT    reads the property list IN with plistlib and writes it to
                  OUT with json.dump (ASCII only, so every other character
                  is a \\u escape); UIDs become {"CF$UID": n}. Exits with 3
                  when the list holds what json cannot write.
"""
import json
import os
import plistlib
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from plistlib_peer import canon  # noqa: E402


def to_json(v):
    if isinstance(v, dict):
        return {k: to_json(x) for k, x in v.items()}
    if isinstance(v, list):
        return [to_json(x) for x in v]
    if isinstance(v, plistlib.UID):
        return {"CF$UID": v.data}
    return v


def main(argv):
    if len(argv) >= 2 and argv[1] == "canon":
        for path in argv[2:]:
            try:
                with open(path, "rb") as f:
                    v = json.load(f)
                print(json.dumps(canon(v, True)))
            except (ValueError, TypeError) as e:
                print(json.dumps(["unreadable", str(e)]))
        return 0
    if len(argv) == 4 and argv[1] == "write":
        with open(argv[2], "rb") as f:
            v = plistlib.load(f)
        try:
            text = json.dumps(to_json(v), indent=1, allow_nan=False)
        except (TypeError, ValueError):
            return 3
        with open(argv[3], "w", encoding="ascii") as f:
            f.write(text)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
