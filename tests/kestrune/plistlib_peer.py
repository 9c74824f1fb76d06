#!/usr/bin/env python3
"""The tests' independent peer: python3's plistlib, run as a process.

  canon [--as-xml] FILE...   prints one canonical line per file: every value
                             with its type, dictionaries in file order; a
                             file plistlib refuses prints ["unreadable", ...].
                             --as-xml shows what the XML form can hold:
                             UIDs as their one-key dictionary, whole seconds.
  xml IN OUT                 rewrites IN as XML, keys in file order.
  walk-check FILE DUMP...    compares the runtime's walk of each FILE (DUMP, a
                             JSON tree written by the walk test) with what
                             plistlib reads; prints "ok", the first
                             difference, or "unreadable", one line per pair.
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


EPOCH_2001 = datetime.datetime(2001, 1, 1)


def walk_difference(ours, v, where):
    """None when the runtime's walk (ours) shows plistlib's value v."""
    kind, payload = ours
    if kind == "uid":
        if isinstance(v, dict) and list(v) == ["CF$UID"]:
            v = plistlib.UID(v["CF$UID"])
        if isinstance(v, plistlib.UID) and v.data == int(payload):
            return None
    elif kind == "dict" and isinstance(v, dict):
        if [k for k, _ in payload] != list(v):
            return f"{where}: keys {[k for k, _ in payload]} != {list(v)}"
        for k, x in payload:
            d = walk_difference(x, v[k], f"{where}/{k}")
            if d:
                return d
        return None
    elif kind == "array" and isinstance(v, list):
        if len(payload) != len(v):
            return f"{where}: {len(payload)} items != {len(v)}"
        for n, (x, y) in enumerate(zip(payload, v)):
            d = walk_difference(x, y, f"{where}/{n}")
            if d:
                return d
        return None
    elif kind == "bool" and isinstance(v, bool):
        if payload == v:
            return None
    elif kind == "int" and isinstance(v, int) and not isinstance(v, bool):
        if int(payload) == v:
            return None
    elif kind == "real" and isinstance(v, float):
        got = float(payload)
        if got == v and math.copysign(1, got) == math.copysign(1, v) or (math.isnan(got) and math.isnan(v)):
            return None
    elif kind == "date" and isinstance(v, datetime.datetime):
        if abs(float(payload) - (v.replace(tzinfo=None) - EPOCH_2001).total_seconds()) < 1e-5:
            return None
    elif kind == "data" and isinstance(v, bytes):
        if payload == v.hex():
            return None
    elif kind == "string" and isinstance(v, str):
        if payload == v:
            return None
    return f"{where}: ours {json.dumps(ours)[:200]} plistlib {v!r:.200}"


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
    elif sys.argv[1] == "walk-check":
        args = sys.argv[2:]
        for path, dump in zip(args[0::2], args[1::2]):
            try:
                with open(path, "rb") as f:
                    root = plistlib.load(f)
            except Exception:  # as for canon: plistlib refuses some valid XML
                print("unreadable")
                continue
            with open(dump, "rb") as f:
                ours = json.loads(f.read().decode("utf-8"))
            print(walk_difference(ours, root, "") or "ok")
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


if __name__ == "__main__":
    main()
