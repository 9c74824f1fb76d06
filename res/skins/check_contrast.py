#!/usr/bin/env python3
"""Checks that every text colour of every built-in skin stays readable.

For each colour scheme it pairs each text colour with each background it is
drawn on (palette roles, style-sheet rules, editor colours) and works out
the contrast ratio of the two (relative luminance, as accessibility
guidelines define it). Text needs 4.5:1; the caret and the fold marks,
which are shapes rather than text, need 3:1.

    check_contrast.py [skins folder]     prints a table, exits 1 on a failure
"""
import os
import re
import sys

TEXT = 4.5
SHAPE = 3.0

# Palette text roles and the background each is drawn on.
PALETTE_PAIRS = [
    ("WindowText", "Window"), ("Text", "Base"), ("Text", "AlternateBase"),
    ("ButtonText", "Button"), ("HighlightedText", "Highlight"),
    ("ToolTipText", "ToolTipBase"), ("PlaceholderText", "Base"),
    ("Link", "Base"), ("LinkVisited", "Base"), ("Link", "Window"),
]

# Editor text colours with the fallbacks the program uses (SkinManager.h).
EDITOR_TEXT = {
    "Text": [], "Tag": [], "UnknownTag": ["Tag"], "TagEnd": ["Tag"],
    "Attribute": [], "UnknownAttribute": ["Attribute"], "Number": [],
    "String": [], "SingleString": ["String"], "Value": ["String"], "Other": [],
    "Comment": [], "Entity": [], "XmlDeclaration": [], "CData": [],
    "Question": [], "Doctype": [],
}


def luminance(rgb):
    def channel(c):
        c /= 255.0
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def ratio(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


NAMED = {"white": (255, 255, 255), "black": (0, 0, 0)}


def colour(text):
    text = text.strip().lower()
    if text in NAMED:
        return NAMED[text]
    m = re.fullmatch(r"#([0-9a-f]{3}|[0-9a-f]{6})", text)
    if not m:
        raise ValueError("not a colour: " + text)
    h = m.group(1)
    if len(h) == 3:
        h = "".join(c * 2 for c in h)
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def parse_scheme(text):
    sections = {"Palette": {}, "Disabled": {}, "Editor": {}}
    sheet = []
    section = None
    for line in text.splitlines():
        if section == "StyleSheet":
            sheet.append(line)
            continue
        s = line.strip()
        if not s or s[0] in ";#":
            continue
        if s.startswith("[") and s.endswith("]"):
            section = s[1:-1].strip()
            continue
        name, _, value = s.partition("=")
        sections[section][name.strip()] = colour(value)
    return sections, "\n".join(sheet)


def schemes_of(path):
    """(name, text) of each scheme of a skin file or folder."""
    if os.path.isdir(path):
        for name in sorted(os.listdir(path)):
            with open(os.path.join(path, name), encoding="utf-8-sig") as f:
                yield name, f.read()
        return
    with open(path, encoding="utf-8-sig") as f:
        text = f.read()
    parts = re.split(r"^\s*\[\[(.+?)\]\]\s*$", text, flags=re.M)
    for i in range(1, len(parts), 2):
        yield parts[i].strip(), parts[i + 1]


def sheet_pairs(sheet, palette):
    """(what, text colour, background colour) of each style-sheet rule."""
    for selector, body in re.findall(r"([^{}]+)\{([^}]*)\}", sheet):
        selector = selector.strip()
        props = dict((k.strip(), v.strip()) for k, _, v in
                     (p.partition(":") for p in body.split(";") if ":" in p))
        backs = [colour(c) for c in re.findall(r"#[0-9a-fA-F]{3,6}\b", props.get("background", ""))]
        if not backs:
            continue
        if "color" in props:
            fore = colour(props["color"])
        elif "selected" in selector:
            fore = palette.get("HighlightedText")
        else:
            fore = palette.get("WindowText")
        if fore is None:
            continue
        for back in backs:
            yield selector, fore, back


def editor_pairs(ed):
    def get(name, fallbacks):
        for n in [name] + fallbacks:
            if n in ed:
                return ed[n]
        return ed["Text"]
    back = ed["Background"]
    texts = {name: get(name, fb) for name, fb in EDITOR_TEXT.items()}
    for name, fore in texts.items():
        yield "editor " + name, fore, back, TEXT
        if "CaretLine" in ed:
            yield "editor %s on the caret line" % name, fore, ed["CaretLine"], TEXT
        if "SelectionText" not in ed and "Selection" in ed:
            yield "editor %s selected" % name, fore, ed["Selection"], TEXT
    if "SelectionText" in ed:
        yield "editor selected text", ed["SelectionText"], ed["Selection"], TEXT
    margin = ed.get("Margin", back)
    margin_text = ed.get("MarginText", ed["Text"])
    yield "editor line numbers", margin_text, margin, TEXT
    yield "editor brace", ed.get("BraceText", ed["Text"]), ed.get("Brace", back), TEXT
    yield "editor caret", ed.get("Caret", ed["Text"]), back, SHAPE
    fold = ed.get("FoldMargin", margin)
    yield "editor fold marks", ed.get("FoldMarker", margin_text), fold, SHAPE


def check(folder):
    failures = []
    rows = []
    for entry in sorted(os.listdir(folder)):
        path = os.path.join(folder, entry)
        if entry.endswith(".py") or entry.startswith("."):
            continue
        for scheme, text in schemes_of(path):
            sections, sheet = parse_scheme(text)
            palette = sections["Palette"]
            pairs = [(f"{fg} on {bg}", palette[fg], palette[bg], TEXT)
                     for fg, bg in PALETTE_PAIRS if fg in palette and bg in palette]
            pairs += [(sel, fg, bg, TEXT) for sel, fg, bg in sheet_pairs(sheet, palette)]
            if sections["Editor"]:
                pairs += list(editor_pairs(sections["Editor"]))
            worst = None
            for what, fg, bg, need in pairs:
                r = ratio(fg, bg)
                if worst is None or r / need < worst[0] / worst[2]:
                    worst = (r, what, need)
                if r < need:
                    failures.append(f"{entry} {scheme}: {what}: {r:.2f}:1, needs {need}:1")
            rows.append((entry, scheme, len(pairs), worst))
    print(f"{'skin':22} {'scheme':20} {'pairs':>5}  lowest")
    for entry, scheme, count, worst in rows:
        low = f"{worst[0]:.2f}:1 ({worst[1]})" if worst else "-"
        print(f"{entry:22} {scheme:20} {count:5}  {low}")
    for f in failures:
        print("FAIL", f)
    return not failures


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    sys.exit(0 if check(folder) else 1)
