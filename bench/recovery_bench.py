#!/usr/bin/env python3
"""What keeping the unsaved text costs on a large list, as ratios to a
letter typed in the same place, in one run.

  recovery_bench.py [--records N] [--repeat R] [--runs K] [--bin DIR] [--data DIR]

DIR for --bin defaults to build-bench/bin in the source tree (recovery_speed;
any build tree of the project will do), --data to build/bench-data (shared
with the other runners).

Generates (once, cached) a list of N records, then runs
bench/editor/recovery_speed K times, each a fresh program that opens the
list and measures: a letter typed in the middle (the peer); the longest the
window's thread is held at a time after a letter with nothing kept (the
check of the text while typing, which runs anyway) and after a letter until
its text is kept on disk (the copy taken a slice at a time, the writer's
answer); how long after the letter the text is on disk; and the writer's own
time for the file on its thread. Times inside a process are medians of R;
the median over the K processes is kept.
"""
import argparse
from pathlib import Path

from bench_common import Results, generated_list, run

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent


def ms(seconds):
    return "-" if seconds is None else f"{seconds * 1000:.2f}"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--records", type=int, default=100_000)
    ap.add_argument("--repeat", type=int, default=5)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--bin", default=str(ROOT / "build-bench" / "bin"))
    ap.add_argument("--data", default=str(ROOT / "build" / "bench-data"))
    args = ap.parse_args()
    program = Path(args.bin).resolve() / "recovery_speed"
    if not program.exists():
        raise SystemExit(f"{program} is missing: build the project (bench/editor) first")
    prefix = generated_list(args.data, args.records)
    results = Results()
    for k in range(args.runs):
        results.add_output(run([program, str(prefix) + ".xml", str(args.repeat)]), f"run {k}")
    r = results
    letter = r.fig("text.letter")
    print(f"\n{args.records:,} records, {r.values.get('text.mb', 0):.1f} MB of text (times in ms)")
    print(f"  {'figure':44} {'ms':>9} {'/ letter':>10}")
    for title, name in [("a letter typed (the peer)", "text.letter"),
                        ("held longest after a letter, nothing kept", "baseline.longest_held"),
                        ("held longest while the text is kept", "recovery.longest_held"),
                        ("  the worst single hold of any run", "recovery.longest_held_max"),
                        ("from the letter to the text on disk", "recovery.kept_after"),
                        ("the writer's time for the file (its thread)", "recovery.worker_write")]:
        value = max(r.samples[name]) if name.endswith("_max") and r.samples.get(name) else r.fig(name)
        print(f"  {title:44} {ms(value):>9} {value / letter if value and letter else 0:>9.0f}x")
    faults = r.all_faults()
    print("  checks: " + ("the kept text is the editor's" if not faults else f"{len(faults)} failed"))
    for fault in faults:
        print(f"    - {fault}")
    held, kept = max(r.samples["recovery.longest_held_max"]), max(r.samples["recovery.kept_after"])
    print("\ngoals:")
    print(f"  [{'met' if held < 0.02 else 'MISSED'}] the window never held more than 20 ms: worst {ms(held)} ms")
    print(f"  [{'met' if kept < 2.0 else 'MISSED'}] the text on disk within 2 s of the last change: slowest {ms(kept)} ms")


main()
