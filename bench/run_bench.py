#!/usr/bin/env python3
"""Benchmarks the runtime's converter against python3's plistlib and
libplist's plistutil, side by side on the same files, in one run, and
against the machine's floor: reading the input, then writing and syncing
as many bytes as the output has (`cat IN > /dev/null; cat SAME > OUT; sync`,
SAME being the same list in the output's form).

  run_bench.py [--records N] [--repeat R] [--work DIR] [--convert PATH]
              [--compare NAME=LIBRARY ...]
              [--also editor,find_replace,tree,recovery [--bin BIN]]

DIR defaults to build/bench-data and PATH to build/bin/convert, both in the
source tree (build*/ is not tracked). Each --compare runs the same converter
with another build of the runtime (KESTRUNE_LIBRARY=LIBRARY) as one more
tool named NAME, so that a change is measured beside the build before it. --also runs those benchmarks of the
program afterwards (bench/NAME_bench.py) on the same lists, with the
programs of BIN (each benchmark's own default when not given).

Generates (once, cached in DIR) a list of N records and one of N/10, then
times XML->binary, binary->XML and XML->XML for each tool on both, with the
peak memory of each process. Each run starts once earlier writes are on the
disk (no tool pays for another's), and each time is the median of R runs. Prints the figures, our ratio to each peer, and
each goal with whether it is met.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

from bench_common import generated_list

HERE = Path(__file__).resolve().parent

PLISTLIB = (
    "import plistlib, sys\n"
    "with open(sys.argv[1], 'rb') as f: d = plistlib.load(f)\n"
    "fmt = plistlib.FMT_XML if sys.argv[3] == 'xml' else plistlib.FMT_BINARY\n"
    "with open(sys.argv[2], 'wb') as f: plistlib.dump(d, f, fmt=fmt, sort_keys=False)\n"
)

CONVERSIONS = [("xml", "binary"), ("binary", "xml"), ("xml", "xml")]


def measure_once(argv):
    """Runs argv; returns (seconds, peak resident MB)."""
    os.sync()
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"failed: {' '.join(argv)}\n{err}")
    return elapsed, usage.ru_maxrss / 1024.0


def measure(argv, repeat):
    """The median time and the largest peak of `repeat` runs."""
    runs = [measure_once(argv) for _ in range(repeat)]
    return statistics.median(t for t, _ in runs), max(m for _, m in runs)


def commands(tool, src, dst, out_format, convert, same_size=None, libraries={}):
    if tool == "ours":
        return [convert, src, dst, out_format]
    if tool in libraries:
        return ["env", f"KESTRUNE_LIBRARY={libraries[tool]}", convert, src, dst, out_format]
    if tool == "plistlib":
        return [sys.executable, "-c", PLISTLIB, src, dst, out_format]
    if tool == "floor":
        # Reading the input, then writing as many bytes as the output has
        # (those of the same list in the output's form) and syncing them.
        return ["sh", "-c", 'cat "$1" > /dev/null; cat "$2" > "$3"; sync', "floor", src, same_size, dst]
    return ["plistutil", "-i", src, "-o", dst, "-f", "bin" if out_format == "binary" else "xml"]


TOOLS = ("ours", "plistlib", "plistutil", "floor")

READ_BACK = (
    "import plistlib, sys\n"
    "with open(sys.argv[1], 'rb') as f: a = plistlib.load(f)\n"
    "with open(sys.argv[2], 'rb') as f: b = plistlib.load(f)\n"
    "sys.exit(0 if a == b else 1)\n"
)


def same_values(src, dst):
    """Whether plistlib reads the same values from both files."""
    return subprocess.run([sys.executable, "-c", READ_BACK, src, dst]).returncode == 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--records", type=int, default=100_000)
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--work", default=str(HERE.parent / "build" / "bench-data"))
    ap.add_argument("--convert", default=str(HERE.parent / "build" / "bin" / "convert"))
    ap.add_argument("--compare", action="append", default=[], metavar="NAME=LIBRARY",
                    help="another build of the runtime, run as one more tool")
    ap.add_argument("--also", default="", help="editor,find_replace,tree,recovery: the program's benchmarks to run after")
    ap.add_argument("--bin", help="the build tree's bin/ for the benchmarks of --also")
    args = ap.parse_args()
    also = [name for name in args.also.split(",") if name]
    for name in also:
        if not (HERE / f"{name}_bench.py").exists():
            raise SystemExit(f"no benchmark bench/{name}_bench.py")
    work = Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    libraries = {}
    for item in args.compare:
        name, _, library = item.partition("=")
        if not name or not library or name in TOOLS:
            raise SystemExit(f"--compare wants NAME=LIBRARY with a new name, not {item!r}")
        libraries[name] = str(Path(library).resolve())
    tools = TOOLS + tuple(libraries)

    sizes = {"large": args.records, "small": args.records // 10}
    inputs = {}
    for label, n in sizes.items():
        prefix = generated_list(work, n)
        inputs[label] = {"xml": str(prefix) + ".xml", "binary": str(prefix) + ".bplist"}
        print(f"{label}: {n} records, XML {os.path.getsize(inputs[label]['xml']) / 1e6:.1f} MB, "
              f"binary {os.path.getsize(inputs[label]['binary']) / 1e6:.1f} MB", flush=True)

    results = {}
    print(f"\n{'size':6} {'conversion':14} {'tool':9} {'time s':>8} {'peak MB':>8} {'in+out MB':>10}")
    for label in ("small", "large"):
        for src_format, out_format in CONVERSIONS:
            src = inputs[label][src_format]
            for tool in tools:
                dst = str(work / f"out-{tool}-{label}-{src_format}-to-{out_format}")
                argv = commands(tool, src, dst, out_format, args.convert, inputs[label][out_format], libraries)
                seconds, peak = measure(argv, args.repeat)
                in_mb, out_mb = os.path.getsize(src) / 1e6, os.path.getsize(dst) / 1e6
                results[(label, src_format, out_format, tool)] = (seconds, peak, in_mb, out_mb)
                print(f"{label:6} {src_format + '->' + out_format:14} {tool:9} {seconds:8.2f} {peak:8.0f} "
                      f"{in_mb:5.1f}+{out_mb:<5.1f}", flush=True)

    print("\nour speed-up over each peer (peer time / our time):")
    for label in ("small", "large"):
        for src_format, out_format in CONVERSIONS:
            ours = results[(label, src_format, out_format, "ours")][0]
            ratios = "  ".join(f"{peer} {results[(label, src_format, out_format, peer)][0] / ours:6.1f}x"
                               for peer in ("plistlib", "plistutil"))
            floor_time = results[(label, src_format, out_format, "floor")][0]
            builds = "".join(f"  {name} {results[(label, src_format, out_format, name)][0] / floor_time:5.2f}x"
                             for name in libraries)
            print(f"  {label:6} {src_format + '->' + out_format:14} {ratios}   time / floor: ours {ours / floor_time:5.2f}x"
                  f"{builds}")

    print("\ngoals (large list):")
    def ours(src, out, label="large"):
        return results[(label, src, out, "ours")]
    def goal(text, ok, detail):
        print(f"  [{'met' if ok else 'MISSED'}] {text}: {detail}")
    b2x = results[("large", "binary", "xml", "plistutil")][0] / ours("binary", "xml")[0]
    goal("binary->XML at least 5x faster than plistutil", b2x >= 5, f"{b2x:.1f}x")
    x2b = results[("large", "xml", "binary", "plistlib")][0] / ours("xml", "binary")[0]
    goal("XML->binary at least 20x faster than plistlib", x2b >= 20, f"{x2b:.1f}x")
    for (src_format, out_format), most in ((("xml", "binary"), 2.5), (("binary", "xml"), 1.2)):
        factor = ours(src_format, out_format)[0] / results[("large", src_format, out_format, "floor")][0]
        goal(f"{src_format}->{out_format} within {most}x of the floor", factor <= most, f"{factor:.2f}x")
    for src_format, out_format in CONVERSIONS:
        seconds, peak, in_mb, out_mb = ours(src_format, out_format)
        factor = peak / max(in_mb, out_mb)
        goal(f"peak memory at most 2x the larger file ({src_format}->{out_format})", factor <= 2,
             f"{peak:.0f} MB = {factor:.2f}x of {max(in_mb, out_mb):.1f} MB")
    for src_format, out_format in CONVERSIONS:
        # The same input gives the same bytes, and plistlib reads the values
        # of the input back from them.
        src = inputs["large"][src_format]
        first = work / f"out-ours-large-{src_format}-to-{out_format}"
        again = work / f"again-ours-large-{src_format}-to-{out_format}"
        # Again on one processor, so that the threads interleave otherwise.
        pin = ["taskset", "-c", "0"] if shutil.which("taskset") else []
        subprocess.run(pin + commands("ours", src, str(again), out_format, args.convert), check=True)
        same_bytes = first.read_bytes() == again.read_bytes()
        again.unlink()
        goal(f"output deterministic ({src_format}->{out_format})", same_bytes, "same bytes" if same_bytes else "differ")
        equal = same_values(src, str(first))
        goal(f"plistlib reads equal values back ({src_format}->{out_format})", equal, "equal" if equal else "differ")
    for src_format, out_format in CONVERSIONS:
        growth = ours(src_format, out_format)[0] / ours(src_format, out_format, "small")[0]
        goal(f"ten times the input at most twelve times the time ({src_format}->{out_format})", growth <= 12,
             f"{growth:.1f}x")

    for name in also:
        print(f"\n=== bench/{name}_bench.py ===", flush=True)
        argv = [sys.executable, str(HERE / f"{name}_bench.py"), "--records", str(args.records), "--data", str(work)]
        if args.bin:
            argv += ["--bin", args.bin]
        if subprocess.run(argv).returncode != 0:
            raise SystemExit(f"bench/{name}_bench.py failed")


main()
