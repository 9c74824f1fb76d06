#!/usr/bin/env python3
"""Start-up of the program beside a bare Qt window of the same size, in one
run: the time from exec to the first drawing in the window, as the X server
sees it (first_paint), on a private Xvfb without a window manager.

  startup_bench.py [--bin BIN] [--repeat R] [--file FILE]

BIN defaults to build/bin of the source tree (first_paint, bare_window and
quorvel built there). Three starts are measured R times each, interleaved
so that a busy moment of the machine falls on all of them alike:

  - the program with a profile from an earlier start (what every later
    start costs),
  - the program with an empty profile (the first start: registration with
    the desktop, its caches rebuilt),
  - the bare window (a menu bar and a plain text editor holding the same
    text, the window the program opens at its size).

Prints each median and the program's ratio to the bare window.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
GOAL = 1.2


def first_paint(bin_dir, program, home, display):
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_QPA_PLATFORMTHEME="",
               XDG_CONFIG_HOME=str(home / "config"), XDG_DATA_HOME=str(home / "data"),
               XDG_RUNTIME_DIR=str(home))
    out = subprocess.run([str(bin_dir / "first_paint")] + program, env=env, capture_output=True, text=True,
                         timeout=60)
    if out.returncode != 0:
        sys.exit("first_paint %s failed: %s" % (program[0], out.stderr.strip()))
    ms, size = out.stdout.split()
    return float(ms), size


def fresh_home(root, name):
    home = root / name
    shutil.rmtree(home, ignore_errors=True)
    home.mkdir(mode=0o700)
    return home


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", type=Path, default=HERE.parent / "build" / "bin")
    parser.add_argument("--repeat", type=int, default=15)
    parser.add_argument("--file", type=Path, default=HERE.parent / "samples" / "Settings.plist")
    args = parser.parse_args()

    xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    display = ":" + xvfb.stdout.readline().strip()
    try:
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            program = [str(args.bin / "quorvel"), str(args.file)]
            warm = fresh_home(root, "warm")
            # One start first: it leaves the profile the warm starts find,
            # and the window's size, which the bare window takes.
            _, size = first_paint(args.bin, program, warm, display)
            bare = [str(args.bin / "bare_window"), str(args.file), size]
            times = {"warm": [], "first": [], "bare": []}
            for _ in range(args.repeat):
                times["warm"].append(first_paint(args.bin, program, warm, display)[0])
                times["first"].append(first_paint(args.bin, program, fresh_home(root, "first"), display)[0])
                times["bare"].append(first_paint(args.bin, bare, fresh_home(root, "bare"), display)[0])
    finally:
        xvfb.terminate()
        xvfb.wait()

    median = {name: statistics.median(values) for name, values in times.items()}
    print("start-up, exec to first drawing, median of %d, window %s:" % (args.repeat, size))
    print("  %-40s %7.1f ms" % ("bare Qt window (menu bar, text editor)", median["bare"]))
    for name, label in (("warm", "Quorvel, later start"), ("first", "Quorvel, first start (empty profile)")):
        ratio = median[name] / median["bare"]
        print("  %-40s %7.1f ms  %.2fx  %s" % (label, median[name], ratio,
                                             "met" if ratio <= GOAL else "goal %.1fx not met" % GOAL))


if __name__ == "__main__":
    main()
