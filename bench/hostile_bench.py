#!/usr/bin/env python3
"""Times the runtime's converter against python3's plistlib on small binary
lists that claim far more than they hold, at the sizes they were found at,
side by side in one run.

  hostile_bench.py [--work DIR] [--convert PATH] [--repeat R]

Each file is converted to XML by the converter (read, then written or
refused) and read by plistlib (plistlib.load; writing some of them would
take gigabytes). Prints the seconds and peak memory of each, the outcome,
and our ratio to plistlib.
"""
import argparse
import os
import statistics
import struct
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent


def with_table(objects, offsets, ref_size, top):
    body = bytearray(b"bplist00" + objects)
    table = len(body)
    offset_size = 1 if table < 256 else 2 if table < 65536 else 4
    body += b"".join(off.to_bytes(offset_size, "big") for off in offsets)
    return bytes(body) + bytes(6) + struct.pack(">BBQQQ", offset_size, ref_size, len(offsets), top, table)


def length_marker(kind, n):
    return bytes([kind << 4 | 0xF, 0x13]) + n.to_bytes(8, "big")


def one_string_everywhere(string_bytes, entries):
    return with_table(string_bytes, [8] * entries, 1, 0)


def cases():
    mb = 1 << 20
    # About 5 MB each: a string of 1 or 2 MB and a table of a million four-byte entries.
    utf16 = length_marker(6, mb // 2) + "é".encode("utf-16-be") * (mb // 2)
    ascii_ = length_marker(5, mb) + b"a" * mb
    escaped = length_marker(5, mb) + b"&" * mb
    yield "UTF-16 string in every entry (5 MB)", one_string_everywhere(utf16, mb)
    yield "ASCII string in every entry (5 MB)", one_string_everywhere(ascii_, mb)
    yield "escaped string in every entry (5 MB)", one_string_everywhere(escaped, mb)
    # 250 KB: an array of 100,000 references to one 150 KB escaped string.
    n = 100000
    array = length_marker(0xA, n) + (1).to_bytes(1, "big") * n
    string = length_marker(5, 150000) + b"&" * 150000
    yield "array naming one escaped string 100,000 times (250 KB)", with_table(
        array + string, [8, 8 + len(array)], 1, 0)
    # 10,000 UTF-16 strings that begin every four bytes and run to the same
    # end (40 KB), in an array of them all: each string's characters are
    # the next one's marker and length.
    count, tail = 10000, 256
    units = 2 * count + tail
    chunks = b"".join(b"\x6f\x11" + (units - 2 - 2 * k).to_bytes(2, "big") for k in range(count))
    chunks += "A".encode("utf-16-be") * tail
    top = bytes([0xAF, 0x11]) + count.to_bytes(2, "big") + b"".join(k.to_bytes(2, "big") for k in range(count))
    offsets = [8 + 4 * k for k in range(count)] + [8 + len(chunks)]
    yield "array of overlapping strings (80 KB)", with_table(chunks + top, offsets, 2, count)


NAMES = [
    "UTF-16 string in every entry (5 MB)",
    "ASCII string in every entry (5 MB)",
    "escaped string in every entry (5 MB)",
    "array naming one escaped string 100,000 times (250 KB)",
    "array of overlapping strings (80 KB)",
]


def file_name(name):
    return name.split(" (")[0].replace(" ", "_").replace(",", "") + ".bplist"


PLISTLIB = "import plistlib, sys\nwith open(sys.argv[1], 'rb') as f: plistlib.load(f)\n"


def measure(argv, repeat):
    times, peaks, outcome = [], [], ""
    for _ in range(repeat):
        start = time.perf_counter()
        proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            _, status, usage = os.wait4(proc.pid, 0)
        finally:
            err = proc.stderr.read().decode(errors="replace")
            proc.stderr.close()
        times.append(time.perf_counter() - start)
        peaks.append(usage.ru_maxrss / 1024)
        code = os.waitstatus_to_exitcode(status)
        outcome = "read" if code == 0 else "refused: " + err.strip().splitlines()[-1][:90] if err else f"exit {code}"
    return statistics.median(times), max(peaks), outcome


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", default=str(HERE.parent / "build" / "bench-data" / "hostile"))
    parser.add_argument("--convert", default=str(HERE.parent / "build" / "bin" / "convert"))
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    work = Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    if os.environ.get("HOSTILE_BENCH_WRITE") != "1":
        # The files are made by a process of their own: a child's peak
        # memory counts what its parent held when it began.
        subprocess.run([sys.executable, __file__, "--work", str(work)], check=True,
                       env=dict(os.environ, HOSTILE_BENCH_WRITE="1"))
    else:
        for name, data in cases():
            (work / file_name(name)).write_bytes(data)
        return
    print(f"{'file':58} {'ours s':>8} {'MB':>6} {'plistlib s':>10} {'MB':>6} {'time ratio':>10} {'memory ratio':>12}")
    for name in NAMES:
        path = work / file_name(name)
        ours = measure([args.convert, str(path), str(work / "out.plist"), "xml"], args.repeat)
        theirs = measure([sys.executable, "-c", PLISTLIB, str(path)], args.repeat)
        print(f"{name:58} {ours[0]:8.3f} {ours[1]:6.0f} {theirs[0]:10.3f} {theirs[1]:6.0f} "
              f"{ours[0] / theirs[0]:10.2f} {ours[1] / theirs[1]:12.2f}")
        print(f"{'':58} ours {ours[2]}; plistlib {theirs[2]}")


if __name__ == "__main__":
    main()
