#!/usr/bin/env python3
"""Find and replace on a large list, side by side with vim and nvim, in one
run.

  find_replace_bench.py [--records N] [--repeat R] [--runs K] [--bin DIR]
                        [--data DIR]

DIR for --bin defaults to build/bin in the source tree (find_replace; any
build tree of the project will do), --data to build/bench-data (shared with
the other benchmarks).

On the generated list of N records (100,000 make about 79 MB of XML):
- the program (bench/editor/find_replace): from the top to the last
  record's name, matching case, in any case and as a regular expression
  (the first search after the open, and again); Replace All of the text that
  occurs once in every record, matching case, in any case and as a regular
  expression with a group, each followed by one Ctrl+Z; each time runs until
  the result is painted;
- `vim -es` (Debian's vim) and `nvim -es` with the same searches and
  substitutions on the same file, timed inside the editor
  (bench/editor/vim_find_replace.vim), without their start and load.
Each process starts once earlier writes are on the disk; times inside a
process are medians of R; each process runs K times and the median of its
figures is kept. Prints the figures, ours / vim and ours / nvim, and the
goals with whether each is met.
"""
import argparse
import shutil
import tempfile
from pathlib import Path

from bench_common import Results, generated_list, run

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent

ROWS = [
    ("find.case.first", "find, matching case (first)"),
    ("find.case", "find, matching case"),
    ("find.any-case", "find, any case"),
    ("find.regex", "find, regular expression"),
    ("replace.case", "replace all, matching case"),
    ("replace.case.undo", "  its undo"),
    ("replace.any-case", "replace all, any case"),
    ("replace.any-case.undo", "  its undo"),
    ("replace.regex", "replace all, regex group"),
    ("replace.regex.undo", "  its undo"),
]


def ensure_list(data, records):
    return generated_list(data, records).with_suffix(".xml")


def measure_vim(command, xml, args, work):
    results = Results()
    script = HERE / "editor" / "vim_find_replace.vim"
    for k in range(args.runs):
        out = work / f"{command[0]}-{k}.txt"
        out.unlink(missing_ok=True)
        run(command + ["--cmd", f"let g:bench_repeat = {args.repeat} | let g:bench_out = \"{out}\"",
                       "-S", str(script), str(xml)])
        if not out.exists():
            raise SystemExit(f"{command[0]} gave no results")
        results.add_output(out.read_text(), command[0])
    return results


def ms(seconds):
    return "-" if seconds is None else f"{seconds * 1000:.1f}"


def ratio(a, b):
    return "-" if a is None or b is None or b <= 0 else f"{a / b:.2f}x"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--records", type=int, default=100_000)
    ap.add_argument("--repeat", type=int, default=5, help="repetitions of each search in a process")
    ap.add_argument("--runs", type=int, default=1, help="runs of each process")
    ap.add_argument("--bin", default=str(ROOT / "build" / "bin"))
    ap.add_argument("--data", default=str(ROOT / "build" / "bench-data"))
    args = ap.parse_args()

    program = Path(args.bin).resolve() / "find_replace"
    if not program.exists():
        raise SystemExit(f"{program} is missing: build the project (bench/editor) first")
    peers = [("vim", ["vim", "-es", "-N", "-u", "NONE", "-i", "NONE"]),
             ("nvim", ["nvim", "-es", "-u", "NONE", "-i", "NONE"])]
    for name, command in peers:
        if not shutil.which(command[0]):
            raise SystemExit(f"{name} is needed for the comparison (scripts/setup)")

    xml = ensure_list(Path(args.data), args.records)
    work = Path(tempfile.mkdtemp(prefix="find-replace-bench-"))
    print(f"{xml}: measuring ours, vim and nvim ...", flush=True)
    ours = Results()
    for _ in range(args.runs):
        ours.add_output(run([program, xml, str(args.repeat)]), "ours")
    vim = measure_vim(peers[0][1], xml, args, work)
    nvim = measure_vim(peers[1][1], xml, args, work)
    shutil.rmtree(work, ignore_errors=True)

    print(f"\n{ours.values.get('text.mb', 0):.1f} MB of XML; the target at {ours.values.get('find.target_mb', 0):.1f} MB; "
          f"{int(ours.values.get('replace.matches', 0)):,} matches to replace (times in ms)")
    print(f"  {'figure':30} {'ours':>9} {'vim':>9} {'nvim':>9} {'ours/vim':>9} {'ours/nvim':>10}")
    for name, title in ROWS:
        o, v, n = ours.fig(name), vim.fig(name), nvim.fig(name)
        print(f"  {title:30} {ms(o):>9} {ms(v):>9} {ms(n):>9} {ratio(o, v):>9} {ratio(o, n):>10}")
    faults = ours.all_faults() + vim.all_faults() + nvim.all_faults()
    print("  checks: " + ("all ok (every search landed on the target, every replacement and undo complete)"
                          if not faults else f"{len(faults)} failed"))
    for fault in faults:
        print(f"    - {fault}")

    print("\ngoals:")

    def goal(text, ok, detail):
        print(f"  [{'met' if ok else 'MISSED'}] {text}: {detail}")

    for name in ("find.case.first", "find.case", "find.any-case"):
        o, n = ours.fig(name), nvim.fig(name)
        goal(f"{name} under 0.1 s and ahead of nvim", o < 0.1 and o < n, f"{ms(o)} ms, {ratio(o, n)} nvim")
    o = ours.fig("find.regex")
    goal("find.regex under 1 s", o < 1.0, f"{ms(o)} ms")
    o, v = ours.fig("replace.case"), vim.fig("replace.case")
    goal("replace all under 1 s and at most 3x vim -es", o < 1.0 and o <= 3 * v, f"{ms(o)} ms, {ratio(o, v)} vim")
    o = ours.fig("replace.case.undo")
    goal("its undo under 0.5 s", o < 0.5, f"{ms(o)} ms")


main()
