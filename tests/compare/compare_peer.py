#!/usr/bin/env python3
"""Pairs of lists and their differences as python3's plistlib sees them.

  cases DIR    writes each pair below as DIR/NAME.a.plist and DIR/NAME.b.plist
               (in the forms the case names), and DIR/NAME.expected: the
               difference lines worked out here from plistlib's values. Prints
               the names, one a line.

The differences follow the program's rules, computed independently: by key
for dictionaries (shared and removed keys in the first list's order, then the
added ones in the second's), by a longest common subsequence for arrays (the
cases are chosen so that it is unique), the removed and inserted items of one
gap paired in order, and a type change reported once for the whole value.
"""
import datetime
import json
import plistlib
import sys

D = datetime.datetime
U = plistlib.UID

EVERY_TYPE = {
    "s": "text", "i": -42, "big": 18446744073709551615, "r": 3.25, "t": True, "f": False,
    "d": D(2020, 2, 29, 23, 59, 59), "b": b"\x00\x01\x02\xff",
    "a": ["x", 1], "n": {"k": "v"},
}

# name: (first, second, form of first, form of second)
CASES = {
    "every-type-changed": (EVERY_TYPE, {
        "s": "text\n\"quoted\"", "i": 42, "big": 18446744073709551614, "r": -0.5, "t": False, "f": True,
        "d": D(1999, 12, 31, 0, 0, 1), "b": b"", "a": ["x", 2], "n": {"k": "w"},
    }, "xml", "binary"),
    "equal-xml-binary": (EVERY_TYPE, EVERY_TYPE, "xml", "binary"),
    "equal-binary-json": ({"name": "n", "list": [1, 2.5, True, {"x": []}], "e": {}},
                          {"name": "n", "list": [1, 2.5, True, {"x": []}], "e": {}}, "binary", "json"),
    "key-order-only": ({"a": 1, "b": {"x": 1, "y": [1, {"p": 1, "q": 2}]}, "c": 3},
                       {"c": 3, "b": {"y": [1, {"q": 2, "p": 1}], "x": 1}, "a": 1}, "xml", "xml"),
    "keys-added-removed": ({"keep": 1, "gone": "old", "path/with~": 2, "also gone": []},
                           {"new": True, "keep": 1, "path/with~": 3, "more": {"z": 1}}, "xml", "binary"),
    "nested": ({"records": [{"name": "a", "tags": ["x", "y"]}, {"name": "b", "deep": {"deeper": {"v": 1}}}]},
               {"records": [{"name": "a", "tags": ["x", "z"]}, {"name": "B", "deep": {"deeper": {"v": 1.0}}}]},
               "binary", "xml"),
    "array-inserted": (["a", "b", "c", "d", "e"], ["a", "b", "new", "c", "d", "e", "last"], "xml", "xml"),
    "array-removed": ([1, 2, 3, 4, 5, 6], [1, 3, 4, 6], "binary", "binary"),
    "array-insert-and-change": ([{"id": 1}, {"id": 2}, {"id": 3}, {"id": 4}],
                                [{"id": 1}, {"id": 2, "x": 1}, {"id": 3}, {"id": 9}, {"id": 4}, {"id": 5}],
                                "xml", "binary"),
    "records-inserted": ({"records": [{"id": i, "v": str(i)} for i in range(20)]},
                         {"records": [{"id": i, "v": str(i)} for i in range(20) if i != 7][:12]
                          + [{"id": 100, "v": "ins"}] + [{"id": i, "v": str(i)} for i in range(13, 20)]},
                         "binary", "xml"),
    "type-changes": ({"int-real": 1, "bool-int": True, "str-data": "ab", "dict-array": {"a": 1},
                      "array-str": [1, 2], "date-real": D(2001, 1, 1), "uid-int": U(3)},
                     {"int-real": 1.0, "bool-int": 1, "str-data": b"ab", "dict-array": [1],
                      "array-str": "1, 2", "date-real": 0.0, "uid-int": 3}, "binary", "binary"),
    "uid-across-forms": ({"$objects": [U(1), "x"], "u": U(7)}, {"$objects": [U(2), "x"], "u": U(7)},
                         "binary", "xml"),
    "same-bits-integers": ({"n": -1, "m": 18446744073709551615, "k": 5},
                           {"n": 18446744073709551615, "m": -1, "k": 5}, "xml", "binary"),
    "top-type-change": ([1], {"a": 1}, "xml", "xml"),
    "empty-containers": ({"a": [], "d": {}}, {"a": [[]], "d": {"": ""}}, "xml", "binary"),
}


def canon(v):
    """A value with its type, so that True, 1 and 1.0 stay apart."""
    if isinstance(v, bool):
        return ("b", v)
    if isinstance(v, int):
        return ("i", v)
    if isinstance(v, float):
        return ("r", v)
    if isinstance(v, str):
        return ("s", v)
    if isinstance(v, (bytes, bytearray)):
        return ("data", bytes(v))
    if isinstance(v, D):
        return ("date", v)
    if isinstance(v, U):
        return ("u", v.data)
    if isinstance(v, dict):
        if list(v.keys()) == ["CF$UID"] and isinstance(v["CF$UID"], int) and not isinstance(v["CF$UID"], bool) \
                and v["CF$UID"] >= 0:
            return ("u", v["CF$UID"])
        return ("dict", frozenset((k, canon(x)) for k, x in v.items()))
    if isinstance(v, list):
        return ("array", tuple(canon(x) for x in v))
    raise TypeError(type(v))


def kind(v):
    return canon(v)[0]


def quote(s):
    out = ['"']
    for ch in s:
        o = ord(ch)
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\r":
            out.append("\\r")
        elif ch == "\t":
            out.append("\\t")
        elif o < 0x20 or o == 0x7F:
            out.append("\\u%04x" % o)
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def text(v):
    c = canon(v)
    t = c[0]
    if t == "b":
        return "true" if v else "false"
    if t == "i":
        return str(v)
    if t == "r":
        return repr(v)
    if t == "s":
        return quote(v)
    if t == "data":
        return "<" + bytes(v).hex() + ">"
    if t == "date":
        s = v.strftime("%Y-%m-%dT%H:%M:%S")
        if v.microsecond:
            s += (".%06d" % v.microsecond).rstrip("0")
        return s + "Z"
    if t == "u":
        return "uid(%d)" % c[1]
    if t == "array":
        return "[" + ", ".join(text(x) for x in v) + "]"
    return "{" + ", ".join(quote(k) + ": " + text(x) for k, x in v.items()) + "}"


def key(k):
    return "/" + k.replace("~", "~0").replace("/", "~1")


def lcs_pairs(a, b):
    ca, cb = [canon(x) for x in a], [canon(x) for x in b]
    n, m = len(a), len(b)
    best = [[0] * (m + 1) for _ in range(n + 1)]
    for i in range(n - 1, -1, -1):
        for j in range(m - 1, -1, -1):
            best[i][j] = best[i + 1][j + 1] + 1 if ca[i] == cb[j] else max(best[i + 1][j], best[i][j + 1])
    pairs, removed, inserted = [], [], []

    def flush():
        both = min(len(removed), len(inserted))
        pairs.extend(zip(removed[:both], inserted[:both]))
        pairs.extend((i, None) for i in removed[both:])
        pairs.extend((None, j) for j in inserted[both:])
        removed.clear()
        inserted.clear()

    i = j = 0
    while i < n or j < m:
        if i < n and j < m and ca[i] == cb[j]:
            flush()
            pairs.append((i, j))
            i, j = i + 1, j + 1
        elif j >= m or (i < n and best[i + 1][j] >= best[i][j + 1]):
            removed.append(i)
            i += 1
        else:
            inserted.append(j)
            j += 1
    flush()
    return pairs


def diff(a, b, path, out):
    ka, kb = kind(a), kind(b)
    where = path or "/"
    if ka != kb:
        out.append(f"! {where}: {text(a)} -> {text(b)}")
    elif ka == "dict":
        for k, x in a.items():
            if k in b:
                diff(x, b[k], path + key(k), out)
            else:
                out.append(f"- {path + key(k)}: {text(x)}")
        for k, y in b.items():
            if k not in a:
                out.append(f"+ {path + key(k)}: {text(y)}")
    elif ka == "array":
        for i, j in lcs_pairs(a, b):
            if j is None:
                out.append(f"- {path}/{i}: {text(a[i])}")
            elif i is None:
                out.append(f"+ {path}/{j}: {text(b[j])}")
            else:
                diff(a[i], b[j], f"{path}/{i}", out)
    elif canon(a) != canon(b):
        out.append(f"~ {where}: {text(a)} -> {text(b)}")


def xml_uids(v):
    """XML has no UID: it writes the one-key dictionary that reads back as one."""
    if isinstance(v, U):
        return {"CF$UID": v.data}
    if isinstance(v, dict):
        return {k: xml_uids(x) for k, x in v.items()}
    if isinstance(v, list):
        return [xml_uids(x) for x in v]
    return v


def write(value, form, path):
    if form == "xml":
        value = xml_uids(value)
    if form == "json":
        with open(path, "w", encoding="utf-8") as f:
            json.dump(value, f, ensure_ascii=False)
        return
    with open(path, "wb") as f:
        plistlib.dump(value, f, fmt=plistlib.FMT_XML if form == "xml" else plistlib.FMT_BINARY, sort_keys=False)


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "cases":
        raise SystemExit(__doc__)
    folder = sys.argv[2]
    for name, (a, b, fa, fb) in CASES.items():
        write(a, fa, f"{folder}/{name}.a.plist")
        write(b, fb, f"{folder}/{name}.b.plist")
        # What the files hold, read back: plistlib's own values.
        with open(f"{folder}/{name}.a.plist", "rb") as f:
            va = json.load(f) if fa == "json" else plistlib.load(f)
        with open(f"{folder}/{name}.b.plist", "rb") as f:
            vb = json.load(f) if fb == "json" else plistlib.load(f)
        out = []
        diff(va, vb, "", out)
        with open(f"{folder}/{name}.expected", "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in out))
        print(name)


main()
