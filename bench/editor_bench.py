#!/usr/bin/env python3
"""How fast the editor feels on a large list, side by side with a bare
editing component and vim, in one run.

  editor_bench.py [--records N] [--repeat R] [--runs K] [--bin DIR]
                  [--data DIR] [--work DIR] [--sizes large,small] [--no-vim]

DIR for --bin defaults to build-bench/bin in the source tree (editor_speed,
bare_speed and convert; any build tree of the project will do), --data to
build/bench-data (shared with run_bench.py), --work to a temporary folder.

Generates (once, cached) a list of N records and one of N/10, then on each:
- the program (bench/editor/editor_speed): the open command until the text
  is painted, peak memory, Ctrl+End the first time and again, Ctrl+Home,
  scroll-bar drags to the end and the middle (the first time each, in fresh
  processes, and again), with the shown bytes' styles compared to a fully
  styled copy; a letter, Backspace, Enter and arrow-down at the top, in the
  middle and near the end; the save after one edit, as XML and as binary;
- the bare component (bench/editor/bare_speed): the same, except the save;
- vim (--clean: syntax on, filetype xml) in a tmux terminal of the editor's
  size, timed inside vim (bench/editor/vim_speed.vim): open to the first
  screen, G, gg and the same keys;
- the runtime's own conversion (convert) of the saved text, in both forms.
Each process starts once earlier writes are on the disk. Times inside a
process are medians of R; each process is run K times and the median of
its figures kept. Prints one table per size (figure, ours, bare, vim,
ours/bare, ours/vim), the goals with whether each is met, and the growth
from the small list to the large one.
"""
import argparse
import filecmp
import os
import shutil
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

from bench_common import Results, generated_list, run

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent

JUMPS = ["ctrl-end", "ctrl-home", "drag-end", "drag-middle"]
KEYS = ["letter", "backspace", "enter", "down"]
PLACES = ["top", "middle", "end"]


def timed(argv, repeat):
    """The median wall time of `repeat` runs of argv."""
    times = []
    for _ in range(repeat):
        os.sync()
        start = time.perf_counter()
        run(argv)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def ensure_lists(data, records):
    return {label: generated_list(data, n) for label, n in (("large", records), ("small", records // 10))}


def measure_ours(bin_dir, prefix, work, args):
    ours = Results()
    xml, bplist = str(prefix) + ".xml", str(prefix) + ".bplist"
    saves = {}
    for k in range(args.runs):
        for mode, source in (("all", xml), ("drag-end", xml), ("drag-middle", xml), ("save", bplist), ("fold", xml),
                             ("catch-up", xml)):
            folder = work / f"ours-{mode}-{k}"
            folder.mkdir(parents=True, exist_ok=True)
            out = run([bin_dir / "editor_speed", mode, source, str(args.repeat), folder])
            if mode == "fold":
                # Another fresh open; only the folds count.
                out = "\n".join(l for l in out.splitlines() if l.startswith(("figure\tfold", "check\tfold")))
            if mode == "save":
                # The binary list's open is another text's; only its save counts.
                out = "\n".join(l for l in out.splitlines() if l.startswith(("figure\tsave", "check\tsave")))
            elif mode == "catch-up":
                # Only its own figures: its open and jump are another run's.
                out = "\n".join(l for l in out.splitlines() if "catchup" in l)
            ours.add_output(out, f"ours {mode}")
            if mode in ("all", "save"):
                saves["xml" if mode == "all" else "binary"] = folder
    return ours, saves


def measure_bare(bin_dir, prefix, args, size):
    bare = Results()
    xml = str(prefix) + ".xml"
    for _ in range(args.runs):
        for mode in ("all", "drag-end", "drag-middle", "fold"):
            out = run([bin_dir / "bare_speed", mode, xml, str(args.repeat), size])
            if mode == "fold":
                out = "\n".join(l for l in out.splitlines() if l.startswith(("figure\tfold", "check\tfold")))
            bare.add_output(out, f"bare {mode}")
    return bare


def measure_vim(prefix, work, args, rows):
    """vim in a tmux terminal of its own; the timing is done inside vim."""
    vim = Results()
    xml = str(prefix) + ".xml"
    # A server of its own, with its socket in the work folder.
    tmux = ["tmux", "-S", str(work / "tmux.socket")]
    # At least three runs: the open is one figure per run.
    for k in range(max(3, args.runs)):
        out, log = work / f"vim-{k}.txt", work / f"vim-{k}.log"
        for f in (out, log):
            f.unlink(missing_ok=True)
        command = (f"vim --clean --startuptime {log} "
                   f"--cmd 'let g:bench_repeat = {args.repeat} | let g:bench_out = \"{out}\"' "
                   f"--cmd 'source {HERE / 'editor' / 'vim_speed.vim'}' {xml}")
        os.sync()
        subprocess.run(tmux + ["new-session", "-d", "-x", "120", "-y", str(rows), command],
                       check=True)
        deadline = time.monotonic() + 600
        screen = ""
        try:
            # vim quits once it has written its results, and the session
            # ends with it; a hang-up while it quits could leave it running.
            while time.monotonic() < deadline:
                time.sleep(0.2)
                if subprocess.run(tmux + ["has-session"], capture_output=True).returncode != 0:
                    break
                # An error in the script waits for a key for ever: show it.
                screen = subprocess.run(tmux + ["capture-pane", "-p"],
                                        capture_output=True, text=True).stdout
                if "Press ENTER" in screen:
                    break
        finally:
            subprocess.run(tmux + ["kill-server"], capture_output=True)
        if not out.exists():
            raise SystemExit(f"vim gave no results: {command}\n{screen}")
        vim.add_output(out.read_text(), "vim")
        # vim's own clock from its start to the first screen, in ms.
        for line in log.read_text().splitlines():
            if line.endswith(": first screen update"):
                vim.samples["open"].append(float(line.split()[0]) / 1000.0)
    return vim


def measure_convert(bin_dir, saves, work, args):
    """The runtime's conversion of the text the editor saved, and a check that
    what the editor saved reads back as that text."""
    convert = bin_dir / "convert"
    times, faults = {}, []
    for form, folder in saves.items():
        edited = folder / "edited.xml"
        target = work / f"convert-out.{'xml' if form == 'xml' else 'bplist'}"
        times[form] = timed([convert, edited, target, form], 3)
        saved = folder / f"saved.{'xml' if form == 'xml' else 'bplist'}"
        back = work / f"read-back-{form}.xml"
        run([convert, saved, back, "xml"])
        if not filecmp.cmp(back, edited, shallow=False):
            faults.append(f"the saved {form} list does not read back as the editor's text")
    return times, faults


def ms(seconds):
    if seconds is None:
        return "-"
    return f"{seconds * 1000:.2f}" if seconds < 0.001 else f"{seconds * 1000:.1f}"


def ratio(a, b):
    return "-" if a is None or b is None or b <= 0 else f"{a / b:.2f}x"


def print_table(label, ours, bare, vim, convert):
    print(f"\n{label} list: {ours.values.get('text.mb', 0):.1f} MB of text, "
          f"{int(ours.values.get('text.lines', 0)):,} lines (times in ms)")
    rows = [("open", "open to text shown")]
    rows += [(f"jump.{j}.{w}", f"{j} ({w})") for j in JUMPS for w in ("first", "again")]
    rows += [(f"key.{k}.{p}", f"{k} at the {p}") for p in PLACES for k in KEYS]
    rows += [("fold.all", "fold all (first)"), ("fold.unfold-all", "unfold all")]
    print(f"  {'figure':26} {'ours':>9} {'bare':>9} {'vim':>9} {'ours/bare':>10} {'ours/vim':>9}")
    for name, title in rows:
        o, b, v = ours.fig(name), bare.fig(name), vim.fig(name)
        if o is None and b is None and v is None:
            continue
        print(f"  {title:26} {ms(o):>9} {ms(b):>9} {ms(v):>9} {ratio(o, b):>10} {ratio(o, v):>9}")
    for form in ("xml", "binary"):
        o, c = ours.fig(f"save.{form}"), convert.get(form)
        print(f"  {'save, ' + form:26} {ms(o):>9} {'convert':>9} {ms(c):>9} {'':>10} {ratio(o, c):>9}"
              f"  (ours / the runtime's conversion)")
    for name, what in (("catchup", "the list"), ("catchup.open-quote", "a quote left open near the top")):
        if ours.fig(f"{name}.exact") is None:
            continue
        print(f"  after the first ctrl-end on {what}: shown in {ms(ours.fig(name + '.jump'))} ms with "
              f"{int(ours.values.get(name + '.differing_bytes', 0))} bytes styled otherwise than a full styling; "
              f"checked from the top in {ms(ours.fig(name + '.exact'))} ms of idle time, "
              f"the window held at most {ms(ours.fig(name + '.longest_hold'))} ms at a time")
    text = ours.values.get("text.mb")
    for peer, results in (("ours", ours), ("bare", bare), ("vim", vim)):
        peak = results.values.get("memory.peak_mb")
        if peak is not None:
            print(f"  peak memory after open, {peer}: {peak:.0f} MB = {peak / text:.2f}x the text")


def print_checks(label, peers, extra):
    faults = [f for results in peers for f in results.all_faults()] + extra
    print(f"  checks ({label}): " + ("all ok (colours ok: the shown bytes' styles equal a fully styled copy's)"
                                     if not faults else f"{len(faults)} failed"))
    for fault in faults:
        print(f"    - {fault}")


def print_goals(sets):
    ours, bare, vim, convert = sets["large"]
    print("\ngoals (large list):")

    def goal(text, ok, detail):
        print(f"  [{'met' if ok else 'MISSED'}] {text}: {detail}")

    keys = [(f"{k} at the {p}", ours.fig(f"key.{k}.{p}"), bare.fig(f"key.{k}.{p}")) for p in PLACES for k in KEYS]
    slowest = max(keys, key=lambda item: item[1])
    goal("every key under 10 ms", slowest[1] < 0.010, f"slowest {slowest[0]}, {ms(slowest[1])} ms")
    # Under a millisecond neither a person nor the event loop tells times
    # apart: such times count as one millisecond in the ratio.
    def floored(seconds):
        return max(seconds, 0.001)
    worst = max(keys, key=lambda item: floored(item[1]) / floored(item[2]))
    goal("every key within 1.5x of the bare component (times under 1 ms count as 1 ms)",
         floored(worst[1]) <= 1.5 * floored(worst[2]),
         f"worst {worst[0]}, {ms(worst[1])} vs {ms(worst[2])} ms")
    jumps = [(f"{j} ({w})", ours.fig(f"jump.{j}.{w}")) for j in JUMPS for w in ("first", "again")
             if ours.fig(f"jump.{j}.{w}") is not None]
    slowest = max(jumps, key=lambda item: item[1])
    goal("every jump shown within 0.1 s, the first time too", slowest[1] < 0.1,
         f"slowest {slowest[0]}, {ms(slowest[1])} ms")
    colour_faults = sum(len(fs) for n, fs in ours.faults.items() if n.startswith("colours."))
    goal("the shown colours are the XML lexer's", colour_faults == 0,
         "colours ok" if colour_faults == 0 else f"{colour_faults} jumps showed other styles")
    o, b, v = ours.fig("open"), bare.fig("open"), vim.fig("open")
    goal("open under 0.8 s", o < 0.8, f"{ms(o)} ms")
    goal("open within 1.2x of the bare component", o <= 1.2 * b, ratio(o, b))
    if v is not None:
        goal("open within 1.5x of vim", o <= 1.5 * v, ratio(o, v))
    for form in ("xml", "binary"):
        s, c = ours.fig(f"save.{form}"), convert.get(form)
        goal(f"save ({form}) within 1.5x of the runtime's conversion", s <= 1.5 * c, ratio(s, c))
    peak, text = ours.values["memory.peak_mb"], ours.values["text.mb"]
    goal("peak memory under 4x the text", peak < 4 * text, f"{peak:.0f} MB = {peak / text:.2f}x")

    if "small" not in sets:
        return
    small = sets["small"][0]
    print("\ngrowth, large list / small list (ten times the text; at most twelve times the cost):")
    names = ["open", "jump.ctrl-end.first", "jump.drag-end.first", "jump.drag-middle.first",
             "save.xml", "save.binary"]
    for name in names:
        big, little = ours.fig(name), small.fig(name)
        if big is None or little is None:
            continue
        # Below a millisecond the growth is noise, not cost.
        grown = big / little
        ok = grown <= 12 or big < 0.001
        goal(f"{name}", ok, f"{ms(little)} -> {ms(big)} ms, {grown:.1f}x")
    big, little = ours.values["memory.peak_mb"], small.values["memory.peak_mb"]
    print(f"  peak memory {little:.0f} -> {big:.0f} MB, {big / little:.1f}x")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--records", type=int, default=100_000)
    ap.add_argument("--repeat", type=int, default=5, help="repetitions of each key and jump in a process")
    ap.add_argument("--runs", type=int, default=1, help="runs of each process")
    ap.add_argument("--bin", default=str(ROOT / "build-bench" / "bin"))
    ap.add_argument("--data", default=str(ROOT / "build" / "bench-data"))
    ap.add_argument("--work")
    ap.add_argument("--sizes", default="large,small")
    ap.add_argument("--no-vim", action="store_true")
    args = ap.parse_args()

    bin_dir = Path(args.bin).resolve()
    for program in ("editor_speed", "bare_speed", "convert"):
        if not (bin_dir / program).exists():
            raise SystemExit(f"{bin_dir / program} is missing: build the project (bench/editor) first")
    use_vim = not args.no_vim
    if use_vim and not (shutil.which("vim") and shutil.which("tmux")):
        raise SystemExit("vim and tmux are needed for the vim peer (scripts/setup), or pass --no-vim")

    lists = ensure_lists(Path(args.data), args.records)
    work_root = Path(args.work) if args.work else Path(tempfile.mkdtemp(prefix="editor-bench-"))
    print(f"programs from {bin_dir}; work in {work_root}")
    sets = {}
    for label in args.sizes.split(","):
        prefix = lists[label]
        work = work_root / label
        work.mkdir(parents=True, exist_ok=True)
        print(f"{label}: {prefix}.xml ...", flush=True)
        ours, saves = measure_ours(bin_dir, prefix, work, args)
        size = f"{int(ours.values['editor.width'])}x{int(ours.values['editor.height'])}"
        bare = measure_bare(bin_dir, prefix, args, size)
        # The editor's lines on screen, a status line and the command line.
        rows = int(ours.values.get("editor.lines_shown", 40)) + 2
        vim = measure_vim(prefix, work, args, rows) if use_vim else Results()
        convert, faults = measure_convert(bin_dir, saves, work, args)
        sets[label] = (ours, bare, vim, convert)
        print_table(label, ours, bare, vim, convert)
        print_checks(label, (ours, bare, vim), faults)
    if "large" in sets:
        print_goals(sets)
    if not args.work:
        shutil.rmtree(work_root, ignore_errors=True)


main()
