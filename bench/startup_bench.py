#!/usr/bin/env python3
"""Start-up of the program beside a bare Qt window of the same size, in one
run: the time from exec to the first drawing in the window, as the X server
sees it (first_paint), on a private Xvfb without a window manager (the
script starts its own).

  startup_bench.py [--bin BIN] [--repeat R] [--file FILE]

BIN defaults to build/bin of the source tree (first_paint, bare_window and
quorvel built there). Three starts are measured R times each, interleaved
so that a busy moment of the machine falls on all of them alike:

  - the program with a profile from an earlier start (what every later
    start costs),
  - the program with an empty profile (the first start: registration with
    the desktop, its caches rebuilt),
  - the bare window (the program's menu titles and Qt's plain text editor
    holding the same text, at the size the program opens its window), and
    the same with the bare editing component the program is built on.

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
    ms, size, cpu = out.stdout.split()
    return (float(ms), float(cpu)), size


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

    # A private X server without a window manager, as the tests have. The
    # server picks a free display itself (-displayfd): one that another
    # server on the machine holds is never shared.
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as announced:
        number = announced.readline().strip()
    if not number:
        sys.exit("Xvfb did not start")
    display = ":" + number
    try:
        run(args, display)
    finally:
        server.terminate()
        server.wait()


def run(args, display):
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp)
        program = [str(args.bin / "quorvel"), str(args.file)]
        warm = fresh_home(root, "warm")
        # One start first: it leaves the profile the warm starts find, and
        # the window's size, which the bare window takes.
        _, size = first_paint(args.bin, program, warm, display)
        bare = [str(args.bin / "bare_window"), str(args.file), size]
        component = [str(args.bin / "bare_window"), "--component", str(args.file), size]
        times = {"warm": [], "first": [], "bare": [], "component": []}
        for _ in range(args.repeat):
            times["warm"].append(first_paint(args.bin, program, warm, display)[0])
            times["first"].append(first_paint(args.bin, program, fresh_home(root, "first"), display)[0])
            times["bare"].append(first_paint(args.bin, bare, fresh_home(root, "bare"), display)[0])
            times["component"].append(first_paint(args.bin, component, fresh_home(root, "bare"), display)[0])

    wall = {name: statistics.median(v[0] for v in values) for name, values in times.items()}
    cpu = {name: statistics.median(v[1] for v in values) for name, values in times.items()}
    print("start-up, exec to first drawing, median of %d, window %s" % (args.repeat, size))
    print("(wall time, and the processor time the program had used by then):")
    for name, label in (("bare", "bare Qt window, Qt's text editor"), ("component", "bare Qt window, editing component")):
        print("  %-40s %7.1f ms %7.1f ms cpu" % (label, wall[name], cpu[name]))
    for name, label in (("warm", "Quorvel, later start"), ("first", "Quorvel, first start (empty profile)")):
        print("  %-40s %7.1f ms %7.1f ms cpu" % (label, wall[name], cpu[name]))
        for peer in ("bare", "component"):
            ratio = wall[name] / wall[peer]
            print("      to the %-30s %.2fx wall %.2fx cpu  %s" % (
                "window with " + ("Qt's text editor" if peer == "bare" else "the component"), ratio,
                cpu[name] / cpu[peer], "met" if ratio <= GOAL else "goal %.1fx not met" % GOAL))


if __name__ == "__main__":
    main()
