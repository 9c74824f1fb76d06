#!/usr/bin/env python3
"""The tests' independent peer: python3's plistlib, run as a process.

  canon [--as-xml] FILE...   prints one canonical line per file: every value
                             with its type, dictionaries in file order; a
                             file plistlib refuses prints ["unreadable", ...].
                             --as-xml shows what the XML form can hold:
                             UIDs as their one-key dictionary, whole seconds.
  xml IN OUT                 rewrites IN as XML, keys in file order.
  generate SEED COUNT DIR    writes COUNT random lists as DIR/N.xml (no UIDs)
                             and DIR/N.bin (with UIDs).
"""
import datetime
import json
import math
import plistlib
import random
import sys


def canon(v, as_xml):
    if isinstance(v, dict):
        return ["dict", [[k, canon(x, as_xml)] for k, x in v.items()]]
    if isinstance(v, list):
        return ["array", [canon(x, as_xml) for x in v]]
    if isinstance(v, plistlib.UID):
        if as_xml:
            return ["dict", [["CF$UID", ["int", str(v.data)]]]]
        return ["uid", str(v.data)]
    if isinstance(v, bool):
        return ["bool", v]
    if isinstance(v, int):
        return ["int", str(v)]
    if isinstance(v, float):
        return ["real", "nan" if math.isnan(v) else repr(v)]
    if isinstance(v, datetime.datetime):
        if as_xml:
            v = v.replace(microsecond=0)
        return ["date", v.isoformat()]
    if isinstance(v, bytes):
        return ["data", v.hex()]
    if isinstance(v, str):
        return ["string", v]
    raise TypeError(type(v))


def xml_safe_char(rng):
    # Characters any XML reader takes; plistlib refuses control characters.
    while True:
        c = rng.choice([rng.randint(0x20, 0x7E), rng.randint(0xA0, 0x2FFF), rng.randint(0x10000, 0x1F9FF),
                        ord("\t"), ord("\n"), ord("&"), ord("<"), ord(">")])
        if not 0xD800 <= c <= 0xDFFF:
            return chr(c)


def value(rng, depth, uids):
    kinds = ["string", "int", "real", "bool", "date", "data"]
    if depth < 5:
        kinds += ["array", "dict"] * 2
    if uids:
        kinds.append("uid")
    k = rng.choice(kinds)
    if k == "string":
        return "".join(xml_safe_char(rng) for _ in range(rng.randint(0, 20)))
    if k == "int":
        return rng.choice([rng.randint(-(2**63), 2**64 - 1), rng.randint(-300, 70000), 0])
    if k == "real":
        return rng.choice([rng.uniform(-1e6, 1e6), rng.random() * 10 ** rng.randint(-300, 300),
                           float("inf"), -0.0, 0.1])
    if k == "bool":
        return rng.random() < 0.5
    if k == "date":
        return datetime.datetime(rng.randint(1, 9999), rng.randint(1, 12), rng.randint(1, 28),
                                 rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59),
                                 rng.choice([0, rng.randint(0, 999999)]))
    if k == "data":
        return bytes(rng.randrange(256) for _ in range(rng.choice([0, 1, 2, 3, 57, 100, 500])))
    if k == "uid":
        return plistlib.UID(rng.choice([0, 255, 256, 70000, 2**40]))
    if k == "array":
        return [value(rng, depth + 1, uids) for _ in range(rng.randint(0, 6))]
    d = {}
    for _ in range(rng.randint(0, 6)):
        d["".join(xml_safe_char(rng) for _ in range(rng.randint(0, 8)))] = value(rng, depth + 1, uids)
    return d


def main():
    if sys.argv[1] == "canon":
        as_xml = sys.argv[2] == "--as-xml"
        for path in sys.argv[3 if as_xml else 2:]:
            try:
                with open(path, "rb") as f:
                    root = plistlib.load(f)
            except Exception as e:  # plistlib refuses some valid XML, such as entity declarations
                print(json.dumps(["unreadable", type(e).__name__]))
                continue
            print(json.dumps(canon(root, as_xml), ensure_ascii=True))
    elif sys.argv[1] == "xml":
        with open(sys.argv[2], "rb") as f:
            root = plistlib.load(f)
        with open(sys.argv[3], "wb") as f:
            plistlib.dump(root, f, fmt=plistlib.FMT_XML, sort_keys=False)
    elif sys.argv[1] == "generate":
        seed, count, out = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
        rng = random.Random(seed)
        for n in range(count):
            root = {"list": value(rng, 1, False)}
            with open(f"{out}/{n}.xml", "wb") as f:
                plistlib.dump(root, f, fmt=plistlib.FMT_XML, sort_keys=False)
            root = {"list": value(rng, 1, True)}
            with open(f"{out}/{n}.bin", "wb") as f:
                plistlib.dump(root, f, fmt=plistlib.FMT_BINARY, sort_keys=False)


main()
