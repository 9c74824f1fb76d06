#!/usr/bin/env python3
"""How fast the structure page feels on a large list, side by side with the
text page of the same program on the same file, in one run.

  tree_bench.py [--records N] [--repeat R] [--runs K] [--bin DIR]
                [--data DIR] [--sizes large,small]

DIR for --bin defaults to build-bench/bin in the source tree (tree_speed;
any build tree of the project will do), --data to build/bench-data (shared
with run_bench.py and editor_bench.py).

Generates (once, cached) a list of N records and one of N/10, then on each
runs bench/editor/tree_speed K times, each a fresh program that opens the
list and measures, beside the text page's own figures:
- a click on the tree's tab until the tree is painted: the first time (the
  list is read with its ranges) against the open command to the text
  shown, and again (nothing to build) against a click back to the text;
- the resident memory the tree adds, against the size of the XML text;
- the records array opened with the Right key (the first time and again),
  a page down, the scroll bar thrown to the end and the middle, End and
  Home in it, against a page down, the same drag, Ctrl+End and Ctrl+Home
  in the text;
- one integer in the middle of the records edited through the tree's model
  as its editor commits it: until the text holds it (against a letter
  typed in the text), until the program is idle again, until the tree read
  again (on a worker) from the new text is in, and the longest the window's
  thread was held on the way.
Then bench/editor/tree_action_speed K times for the view's actions, each
beside a letter typed in the text page: keys typed into the filter (the
first key, one that narrows, one that matches most rows, one that matches
few, the filter cleared), a click on a row, Delete, its undo and redo, a
value committed with Enter, and the switch to the tree after typing. For
each, the time until its result is on the screen and the longest the
window's thread was held at a time on the way.
Times inside a process are medians of R; the median over the K processes is
kept. Prints one table per size (figure, tree, text, tree/text), the goals
with whether each is met, and the growth from the small list to the large.
"""
import argparse
from pathlib import Path

from bench_common import Results, generated_list, run

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent

# (title, the tree's figure, its peer on the text page, the peer's title)
ROWS = [
    ("tree shown, first time", "tree.show.first", "open", "open to text shown"),
    ("tree shown again", "tree.show.again", "text.show.again", "text shown again"),
    ("open the array (first)", "tree.expand.first", "text.page-down", "page down"),
    ("open the array (again)", "tree.expand.again", "text.page-down", "page down"),
    ("page down", "tree.page-down", "text.page-down", "page down"),
    ("drag to the end (first)", "tree.drag-end.first", "text.drag-end", "drag to the end"),
    ("drag to the end (again)", "tree.drag-end.again", "text.drag-end", "drag to the end"),
    ("drag to the middle", "tree.drag-middle.first", "text.drag-end", "drag to the end"),
    ("End", "tree.end-key", "text.ctrl-end", "Ctrl+End"),
    ("Home", "tree.home-key", "text.ctrl-home", "Ctrl+Home"),
    ("edit, until in the text", "edit.to_text", "text.letter", "a letter typed"),
    ("edit, until idle again", "edit.settled", "text.letter", "a letter typed"),
    ("edit, until new tree in", "edit.tree_in", "text.letter", "a letter typed"),
    ("edit, window held longest", "edit.longest_held", "text.letter", "a letter typed"),
]
# (title, the action's figure prefix), each beside a letter typed in the text.
ACTIONS = [
    ("filter: first key (U)", "filter.first"),
    ("filter: narrowing key (s)", "filter.narrow"),
    ("filter: matching most (e)", "filter.most"),
    ("filter: matching few", "filter.few"),
    ("filter: cleared", "filter.clear"),
    ("row click", "tree.click"),
    ("Delete", "tree.delete"),
    ("Ctrl+Z of it", "tree.undo"),
    ("Ctrl+Y of it", "tree.redo"),
    ("value committed (Enter)", "tree.commit"),
    ("switch to the tree after typing", "tree.switch"),
]
MOVES = ["tree.expand.first", "tree.expand.again", "tree.page-down", "tree.drag-end.first",
         "tree.drag-end.again", "tree.drag-middle.first", "tree.end-key", "tree.home-key"]


def ms(seconds):
    if seconds is None:
        return "-"
    return f"{seconds * 1000:.2f}" if seconds < 0.001 else f"{seconds * 1000:.1f}"


def ratio(a, b):
    return "-" if a is None or b is None or b <= 0 else f"{a / b:.2f}x"


def measure(bin_dir, prefix, args):
    results = Results()
    for k in range(args.runs):
        results.add_output(run([bin_dir / "tree_speed", str(prefix) + ".xml", str(args.repeat)]), f"run {k}")
        results.add_output(run([bin_dir / "tree_action_speed", str(prefix) + ".xml", str(args.repeat)]),
                           f"actions run {k}")
    return results


def print_actions(r):
    letter_shown, letter_held = r.fig("text.letter.shown"), r.fig("text.letter.held")
    print(f"  actions, beside a letter typed in the text ({ms(letter_shown)} ms shown, {ms(letter_held)} ms held):")
    print(f"  {'action':32} {'shown':>9} {'/letter':>9} {'held':>9} {'/letter':>9}")
    for title, name in ACTIONS:
        shown, held = r.fig(name + ".shown"), r.fig(name + ".held")
        print(f"  {title:32} {ms(shown):>9} {ratio(shown, letter_shown):>9} {ms(held):>9} {ratio(held, letter_held):>9}")


def print_table(label, r):
    text_mb = r.values.get("text.mb", 0)
    print(f"\n{label} list: {text_mb:.1f} MB of text, {int(r.values.get('tree.array_items', 0)):,} records "
          f"(times in ms)")
    print(f"  {'figure':26} {'tree':>9}  {'text page (peer)':24} {'text':>9} {'tree/text':>10}")
    for title, ours, peer, peer_title in ROWS:
        o, p = r.fig(ours), r.fig(peer)
        print(f"  {title:26} {ms(o):>9}  {peer_title:24} {ms(p):>9} {ratio(o, p):>10}")
    tree_mb = r.values.get("memory.tree_mb")
    print(f"  memory the tree adds: {tree_mb:.1f} MB = {tree_mb / text_mb:.2f}x the text; "
          f"peak of the process with the tree {r.values.get('memory.peak_with_tree_mb', 0):.0f} MB, "
          f"after the open {r.values.get('memory.peak_mb', 0):.0f} MB")
    print_actions(r)
    faults = r.all_faults()
    print("  checks: " + ("all ok (tree shown with the focus, the array opened, the last item shown after the "
                          "drag and End, the edit in the text and in the rebuilt tree)"
                          if not faults else f"{len(faults)} failed"))
    for fault in faults:
        print(f"    - {fault}")


def goal(text, ok, detail):
    print(f"  [{'met' if ok else 'MISSED'}] {text}: {detail}")


def print_goals(sets):
    r = sets["large"]
    print("\ngoals (large list):")
    show, open_ = r.fig("tree.show.first"), r.fig("open")
    goal("tree shown within 1 s of switching", show < 1.0, f"{ms(show)} ms")
    goal("tree shown within 1.5x of opening the file to the text shown", show <= 1.5 * open_,
         f"{ratio(show, open_)} ({ms(show)} vs {ms(open_)} ms)")
    # "Instant", as the editor's jumps: shown within a tenth of a second.
    slowest = max(MOVES, key=lambda name: r.fig(name))
    goal("opening the array and scrolling through it instant (each under 0.1 s)", r.fig(slowest) < 0.1,
         f"slowest {slowest}, {ms(r.fig(slowest))} ms")
    tree_mb, text_mb = r.values["memory.tree_mb"], r.values["text.mb"]
    goal("the tree's memory under the size of the XML text", tree_mb < text_mb,
         f"{tree_mb:.1f} MB = {tree_mb / text_mb:.2f}x of {text_mb:.1f} MB")
    edit = r.fig("edit.to_text")
    goal("one edit in the tree reaches the text within 50 ms", edit < 0.05, f"{ms(edit)} ms")
    held = r.fig("edit.longest_held")
    goal("after an edit the window is never held while the tree is read again (under 0.1 s at a time)",
         held < 0.1, f"longest {ms(held)} ms; the new tree in after {ms(r.fig('edit.tree_in'))} ms")

    held = {name: r.fig(name + ".held") for _, name in ACTIONS}
    slowest = max(held, key=lambda name: held[name] or 0)
    goal("every action holds the window under 50 ms at a time", held[slowest] < 0.05,
         f"longest {slowest}, {ms(held[slowest])} ms")
    filters = [name for _, name in ACTIONS if name.startswith("filter.")]
    slowest = max(filters, key=lambda name: r.fig(name + ".shown") or 0)
    goal("each key in the filter shows its rows within 0.1 s", r.fig(slowest + ".shown") < 0.1,
         f"slowest {slowest}, {ms(r.fig(slowest + '.shown'))} ms")

    if "small" not in sets:
        return
    small = sets["small"]
    print("\ngrowth, large list / small list (ten times the text):")
    for name in ("open", "tree.show.first", "tree.show.again", "tree.expand.first", "edit.to_text",
                 "edit.settled", "edit.tree_in", "edit.longest_held"):
        big, little = r.fig(name), small.fig(name)
        if big is not None and little:
            print(f"  {name:20} {ms(little):>8} -> {ms(big):>8} ms, {big / little:5.1f}x")
    big, little = r.values["memory.tree_mb"], small.values["memory.tree_mb"]
    print(f"  {'memory.tree_mb':20} {little:8.1f} -> {big:8.1f} MB, {big / little:5.1f}x")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--records", type=int, default=100_000)
    ap.add_argument("--repeat", type=int, default=5, help="repetitions of each move in a process")
    ap.add_argument("--runs", type=int, default=3, help="runs of the measuring program")
    ap.add_argument("--bin", default=str(ROOT / "build-bench" / "bin"))
    ap.add_argument("--data", default=str(ROOT / "build" / "bench-data"))
    ap.add_argument("--sizes", default="large,small")
    args = ap.parse_args()

    bin_dir = Path(args.bin).resolve()
    if not (bin_dir / "tree_speed").exists():
        raise SystemExit(f"{bin_dir / 'tree_speed'} is missing: build the project (bench/editor) first")
    lists = {"large": generated_list(args.data, args.records), "small": generated_list(args.data, args.records // 10)}
    print(f"programs from {bin_dir}")
    sets = {}
    for label in args.sizes.split(","):
        print(f"{label}: {lists[label]}.xml ...", flush=True)
        sets[label] = measure(bin_dir, lists[label], args)
        print_table(label, sets[label])
    if "large" in sets:
        print_goals(sets)


main()
