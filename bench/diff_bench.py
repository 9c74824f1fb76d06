#!/usr/bin/env python3
"""Benchmarks `quorvel --diff` against the usual way of comparing two lists:
converting both to XML with the runtime (bench/convert) and running
`diff -u` on the two texts. Both on the same pair, in one run.

  diff_bench.py [--records N] [--changes C] [--repeat R] [--data DIR] [--bin BIN]

(run_bench.py --also diff runs it after the conversions, on the same lists.)

The pair: the generated list of N records (bench/generate.py) and a copy of
it with C scattered changes, written by plistlib: a quarter changed values,
a quarter added keys, a quarter removed keys and a quarter records whose keys
are moved (no difference to the comparison, every line to diff -u). Prints
the times and peak memory, the ratios, and each goal with whether it is met:
--diff faster than the conversions and diff -u together, and its peak memory
under twice the two texts. Then, where the build has bench/editor's
compare_speed, the same pair in the window: File > Compare... until the
differences are shown, the longest the window was held meanwhile, and the
same after one letter typed, beside the open command on the same file.
"""
import argparse
import os
import plistlib
import random
import statistics
import subprocess
import sys
import time
from pathlib import Path

from bench_common import Results, generated_list, run

HERE = Path(__file__).resolve().parent


def changed_copy(source, target, changes):
    with open(source, "rb") as f:
        root = plistlib.load(f)
    records = root["records"]
    rng = random.Random(changes)
    picked = rng.sample(range(len(records)), changes)
    for n, i in enumerate(picked):
        record = records[i]
        what = n % 4
        if what == 0:
            record["name"] = record["name"] + " changed"
        elif what == 1:
            record[f"extra{n}"] = n
        elif what == 2:
            del record["notes"]
        else:
            records[i] = dict(reversed(list(record.items())))
    with open(target, "wb") as f:
        plistlib.dump(root, f, fmt=plistlib.FMT_XML, sort_keys=False)
    # Each kind but the moved keys is one difference.
    return changes - changes // 4


def measure_once(argv, stdout=subprocess.DEVNULL, ok=(0,)):
    os.sync()
    start = time.perf_counter()
    proc = subprocess.Popen([str(a) for a in argv], stdout=stdout, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) not in ok:
        raise SystemExit(f"failed: {' '.join(map(str, argv))}\n{err}")
    return elapsed, usage.ru_maxrss / 1024.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--records", type=int, default=100_000)
    parser.add_argument("--changes", type=int, default=1000)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--data", dest="work", default=str(HERE.parent / "build" / "bench-data"))
    parser.add_argument("--bin", default=str(HERE.parent / "build" / "bin"))
    args = parser.parse_args()
    work = Path(args.work)
    prefix = generated_list(work, args.records)
    old = prefix.with_suffix(".xml")
    new = work / f"list-{args.records}-changed-{args.changes}.xml"
    expected = changed_copy(old, new, args.changes)
    quorvel, convert = Path(args.bin) / "quorvel", Path(args.bin) / "convert"
    a_xml, b_xml = work / "diff-a.xml", work / "diff-b.xml"

    ours, theirs = [], []
    for _ in range(args.repeat):
        with open(work / "diff-ours.txt", "wb") as out:
            ours.append(measure_once([quorvel, "--diff", old, new], stdout=out, ok=(1,)))
        t1, m1 = measure_once([convert, old, a_xml, "xml"])
        t2, m2 = measure_once([convert, new, b_xml, "xml"])
        with open(work / "diff-u.txt", "wb") as out:
            t3, m3 = measure_once(["diff", "-u", a_xml, b_xml], stdout=out, ok=(1,))
        theirs.append((t1 + t2 + t3, max(m1, m2, m3)))
    lines = sum(1 for _ in open(work / "diff-ours.txt", "rb"))
    diff_lines = sum(1 for line in open(work / "diff-u.txt", "rb") if line[:1] in b"+-" and line[:3] not in (b"+++", b"---"))
    texts_mb = (old.stat().st_size + new.stat().st_size) / 2**20

    t_ours, m_ours = statistics.median(t for t, _ in ours), max(m for _, m in ours)
    t_theirs, m_theirs = statistics.median(t for t, _ in theirs), max(m for _, m in theirs)
    print(f"pair: {args.records} records, {args.changes} changes; texts {texts_mb:.1f} MB together")
    print(f"quorvel --diff        {t_ours:7.2f} s  {m_ours:7.1f} MB peak  {lines} lines (expected {expected})")
    print(f"convert x2 + diff -u  {t_theirs:7.2f} s  {m_theirs:7.1f} MB peak  {diff_lines} changed lines")
    print(f"time ratio ours/peer: {t_ours / t_theirs:.2f}")
    print(f"memory ratio ours/texts: {m_ours / texts_mb:.2f}")
    goals = [
        ("--diff takes less than convert x2 + diff -u", t_ours < t_theirs),
        ("--diff peak memory under twice the two texts", m_ours < 2 * texts_mb),
        ("--diff reports each change once, moved keys not at all", lines == expected),
    ]
    window = Path(args.bin) / "compare_speed"
    if window.exists():
        results = Results()
        for n in range(args.repeat):
            results.add_output(run([window, old, new, expected]), f"run {n + 1}")
        shown, held = results.fig("compare.shown"), results.fig("compare.longest_held")
        again, held_again = results.fig("compare.again"), results.fig("compare.again_longest_held")
        opened = results.fig("open")
        print(f"window: open to text shown     {opened:7.3f} s")
        print(f"window: compare to shown       {shown:7.3f} s  ({shown / opened:.2f} x the open), held at most {held * 1000:.0f} ms")
        print(f"window: a letter to compared   {again:7.3f} s  (300 ms of it the pause after typing), held at most {held_again * 1000:.0f} ms")
        goals += [
            ("the window shows the comparison within 1 s", shown < 1.0),
            ("the window is held under 50 ms at a time while comparing", held < 0.05),
            ("the window is held under 50 ms at a time while comparing again", held_again < 0.05),
        ]
        for name, faults in results.faults.items():
            goals.append((f"{name}: {'; '.join(faults)}", False))
    for name, met in goals:
        print(f"{'met' if met else 'NOT MET'}: {name}")
    return 0 if all(met for _, met in goals) else 1


sys.exit(main())
