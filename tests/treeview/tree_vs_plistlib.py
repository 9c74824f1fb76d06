#!/usr/bin/env python3
"""The structure view's rows against python3's plistlib, run by the tree test.

  cases DIR                  writes the hand-made lists below as DIR/NAME.plist
                             and prints their names, one a line.
  check FILE DUMP...         compares the rows the tree showed for each FILE
                             (DUMP, the JSON the test wrote) with what plistlib
                             reads from FILE; prints "ok", the first
                             difference, or "unreadable", one line per pair.

A dump holds the texts the tree uses (type names and the formats of counts,
sizes and booleans, from the program's resources) and the top row: its key,
type and value cells (shown and as edited), the bytes of a data row, and its
rows below.
"""
import datetime
import json
import math
import plistlib
import re
import sys

HEAD = '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n'
TAIL = "\n</plist>\n"

# Lists plistlib and the runtime both read, each showing one kind of text
# the tree must get right.
CASES = {
    "nested": "<dict><key>a</key><array><dict><key>b</key><array><array><dict><key>c</key>"
              "<integer>1</integer></dict></array></array></dict><string>after</string></array>"
              "<key>z</key><dict><key>y</key><dict/></dict></dict>",
    "chinese-keys": "<dict><key>名字</key><string>张三</string><key>城市</key><dict><key>北京</key>"
                    "<integer>1</integer><key>上海</key><integer>2</integer></dict>"
                    "<key>😀 表情</key><true/><key></key><string>空键</string></dict>",
    "every-type": "<dict><key>s</key><string>text</string><key>i</key><integer>-42</integer>"
                  "<key>r</key><real>3.25</real><key>t</key><true/><key>f</key><false/>"
                  "<key>d</key><date>2020-02-29T23:59:59Z</date><key>b</key><data>AAEC/w==</data>"
                  "<key>a</key><array><string>x</string></array><key>n</key><dict><key>k</key><string>v</string></dict>"
                  "<key>u</key><dict><key>CF$UID</key><integer>7</integer></dict></dict>",
    "entities": "<array><string>&lt;tag&gt; &amp; &quot;q&quot; &apos;a&apos;</string>"
                "<string>&#x4E2D;&#25991; &#x1F600;</string><string>tab&#9;newline&#10;end</string></array>",
    "entity-in-key": "<dict><key>a&amp;b</key><integer>1</integer><key>&lt;k&gt;</key><integer>2</integer></dict>",
    "cdata": "<array><string><![CDATA[</string> <b>bold</b> & more]]></string>"
             "<string>before<![CDATA[<middle>]]>after</string><string><![CDATA[]]></string></array>",
    "comments": "<!-- before --><dict><!-- first --><key>k</key><!-- between --><string>a<!-- inside -->b</string>"
                "<key>n</key><!-- x --><integer>5</integer><!-- last --></dict><!-- after -->",
    "dates-at-range-ends": "<array><date>0001-01-01T00:00:00Z</date><date>9999-12-31T23:59:59Z</date>"
                           "<date>2001-01-01T00:00:00Z</date><date>1969-12-31T23:59:59Z</date>"
                           "<date>1900-01-01T00:00:00Z</date></array>",
    "large-integers": "<array><integer>9223372036854775807</integer><integer>-9223372036854775808</integer>"
                      "<integer>9223372036854775808</integer><integer>18446744073709551615</integer>"
                      "<integer>0</integer><integer>-1</integer><integer>0x7fffffffffffffff</integer>"
                      "<integer> 12 </integer></array>",
    "reals": "<array><real>inf</real><real>-inf</real><real>nan</real><real>-0.0</real><real>0.0</real>"
             "<real>1.7976931348623157e308</real><real>5e-324</real><real>2.2250738585072014e-308</real>"
             "<real>0.1</real><real>-123456789.125</real><real>1e22</real><real>3</real></array>",
    "empty-containers": "<dict><key>a</key><array/><key>d</key><dict/><key>a2</key><array></array>"
                        "<key>d2</key><dict></dict><key>s</key><string/><key>s2</key><string></string>"
                        "<key>b</key><data/><key>b2</key><data></data><key>nested</key>"
                        "<array><array/><dict/></array></dict>",
    "empty-top-array": "<array/>",
    "top-string": "<string>only a string</string>",
    "multi-line-string": "<dict><key>text</key><string>first line\nsecond line\n\nfourth</string>"
                         "<key>crlf</key><string>a&#13;\nb</string></dict>",
    "data-sizes": "<array><data>AA==</data><data>AAECAwQFBgc=</data><data>AAECAwQFBgcI</data>"
                  "<data>\n\tAAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g\n\t</data></array>",
    "uids": "<array><dict><key>CF$UID</key><integer>0</integer></dict>"
            "<dict><key>CF$UID</key><integer>4294967296</integer></dict>"
            "<dict><key>CF$UID</key><integer>1</integer><key>other</key><integer>2</integer></dict></array>",
    "key-order": "<dict><key>zebra</key><integer>1</integer><key>apple</key><integer>2</integer>"
                 "<key>Mango</key><integer>3</integer><key>10</key><integer>4</integer><key>9</key>"
                 "<integer>5</integer></dict>",
}


def write_cases(folder):
    for name, body in CASES.items():
        with open(f"{folder}/{name}.plist", "wb") as f:
            f.write((HEAD + body + TAIL).encode("utf-8"))
        print(name)


class Names:
    """The texts the tree shows, as the test read them from the resources."""

    def __init__(self, texts):
        self.types = texts["types"]
        self.items, self.bytes = texts["items"], texts["bytes"]
        self.yes, self.no, self.root = texts["yes"], texts["no"], texts["root"]
        self.more = texts["more"]

    @staticmethod
    def fill(pattern, n):
        return pattern.replace("%1", str(n))


EPOCH_2001 = datetime.datetime(2001, 1, 1)


def kind_of(v):
    """The runtime's name of plistlib's value, and the value as the
    runtime keeps it (a CF$UID dictionary is a UID)."""
    if isinstance(v, dict) and list(v) == ["CF$UID"] and isinstance(v["CF$UID"], int) \
            and not isinstance(v["CF$UID"], bool) and v["CF$UID"] >= 0:
        return "uid", v["CF$UID"]
    if isinstance(v, plistlib.UID):
        return "uid", v.data
    if isinstance(v, dict):
        return "dictionary", v
    if isinstance(v, list):
        return "array", v
    if isinstance(v, bool):
        return "boolean", v
    if isinstance(v, int):
        return "integer", v
    if isinstance(v, float):
        return "real", v
    if isinstance(v, datetime.datetime):
        return "date", v
    if isinstance(v, bytes):
        return "data", v
    if isinstance(v, str):
        return "string", v
    raise TypeError(type(v))


DATE = re.compile(r"^(\d{4,})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)Z$")


def significant_digits(text):
    mantissa = text.lower().split("e")[0].lstrip("+-").replace(".", "")
    return mantissa.strip("0")


def same_real(shown, v):
    try:
        got = float(shown)
    except ValueError:
        return False
    if math.isnan(v):
        return math.isnan(got)
    # No more digits than the shortest text that reads back as v (python's
    # repr): 0.1 shows as 0.1, not 0.10000000000000001.
    if math.isfinite(v) and len(significant_digits(shown)) > len(significant_digits(repr(v))):
        return False
    return got == v and math.copysign(1, got) == math.copysign(1, v)


def data_cell(names, v):
    text = names.fill(names.bytes, len(v))
    if v:
        text += ": " + " ".join(f"{b:02x}" for b in v[:8]) + (" …" if len(v) > 8 else "")
    return text


def difference(names, row, key, v, where):
    """None when the row shows plistlib's value v under key."""
    if row["key"] != key:
        return f"{where}: key {row['key']!r} != {key!r}"
    kind, v = kind_of(v)
    if row["type"] != names.types[kind]:
        return f"{where}: type {row['type']!r} != {names.types[kind]!r} ({kind})"
    rows, shown, edit = row["rows"], row["value"], row["edit"]
    if kind in ("array", "dictionary"):
        if shown != names.fill(names.items, len(v)):
            return f"{where}: value {shown!r} for {len(v)} entries"
        if len(rows) != len(v):
            return f"{where}: {len(rows)} rows != {len(v)} entries"
        children = v.items() if kind == "dictionary" else ((str(n), x) for n, x in enumerate(v))
        for sub, (k, x) in zip(rows, children):
            # Keys may hold line breaks: the path stays on its one line.
            d = difference(names, sub, k, x, f"{where}/{json.dumps(k, ensure_ascii=False)}")
            if d:
                return d
        return None
    if rows:
        return f"{where}: a {kind} with {len(rows)} rows"
    ok = False
    if kind == "string":
        # A row shows a string's first line, marked when more follow.
        first = re.split("[\r\n]", v)[0]
        ok = edit == v and shown == (v if first == v else names.fill(names.more, first))
    elif kind in ("integer", "uid"):
        ok = shown == edit == str(v)
    elif kind == "real":
        ok = same_real(shown, v) and same_real(edit, v)
    elif kind == "boolean":
        # The editor takes the value itself, a check box's or a choice's.
        ok = shown == (names.yes if v else names.no) and edit == ("true" if v else "false")
    elif kind == "date":
        # The XML form keeps whole seconds: a binary list's fraction is gone
        # once its text is in the editor.
        m = DATE.match(shown)
        # The editor takes the instant itself, in UTC, to the millisecond.
        ok = m is not None and edit in (shown, shown[:-1] + ".000+00:00", shown[:-1] + ".000Z") and \
            datetime.datetime(*map(int, m.groups())) == v.replace(microsecond=0, tzinfo=None)
    elif kind == "data":
        ok = shown == data_cell(names, v) and row.get("bytes") == v.hex()
    if ok:
        return None
    return f"{where}: {kind} shown {shown!r:.120} edited {edit!r:.120} bytes {row.get('bytes')!r:.60}; " \
           f"plistlib {v!r:.120}"


def check(pairs):
    for path, dump in pairs:
        try:
            with open(path, "rb") as f:
                root = plistlib.load(f)
        except Exception:  # plistlib refuses some valid XML (entity declarations, NUL)
            print("unreadable")
            continue
        with open(dump, "rb") as f:
            tree = json.loads(f.read().decode("utf-8"))
        names = Names(tree["texts"])
        print(difference(names, tree["root"], names.root, root, "") or "ok")


def main():
    # The deepest lists nest hundreds of levels, twice as many in a dump.
    sys.setrecursionlimit(20000)
    if sys.argv[1] == "cases":
        write_cases(sys.argv[2])
    elif sys.argv[1] == "check":
        args = sys.argv[2:]
        check(zip(args[0::2], args[1::2]))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
