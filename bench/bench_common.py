"""What the benchmark runners share: the generated lists, running a
measuring program, and reading the figures it prints."""
import os
import statistics
import subprocess
import sys
from collections import defaultdict
from pathlib import Path

HERE = Path(__file__).resolve().parent


def generated_list(folder, records):
    """The prefix of the XML and binary lists of `records` records in
    `folder`, generated once and kept."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    prefix = folder / f"list-{records}"
    if not (prefix.with_suffix(".xml").exists() and prefix.with_suffix(".bplist").exists()):
        print(f"generating {records} records ...", flush=True)
        subprocess.run([sys.executable, str(HERE / "generate.py"), str(records), str(prefix)], check=True)
    return prefix


def run(argv, timeout=3600):
    """Runs argv once earlier writes are on the disk; returns its output."""
    os.sync()
    proc = subprocess.run([str(a) for a in argv], capture_output=True, text=True, timeout=timeout,
                          stdin=subprocess.DEVNULL)
    if proc.returncode != 0:
        raise SystemExit(f"failed ({proc.returncode}): {' '.join(map(str, argv))}\n{proc.stdout}\n{proc.stderr}")
    return proc.stdout


class Results:
    """The figures, values and checks one peer printed, over runs: lines of
    `figure|value|check <TAB> name <TAB> payload`."""

    def __init__(self):
        self.samples = defaultdict(list)
        self.values = {}
        self.faults = defaultdict(list)

    def add_output(self, text, label):
        for line in text.splitlines():
            parts = line.split("\t")
            if len(parts) != 3:
                continue
            kind, name, payload = parts
            if kind == "figure":
                self.samples[name].append(float(payload))
            elif kind == "value":
                self.values.setdefault(name, float(payload))
                if name == "event_loop_overruns" and float(payload) > 0:
                    # Such a time stopped at a cap, not when the work was done.
                    self.faults[name].append(f"{label}: the event loop did not go idle {payload} times")
            elif kind == "check" and payload != "ok":
                self.faults[name].append(f"{label} {name}: {payload}")

    def fig(self, name):
        values = self.samples.get(name)
        return statistics.median(values) if values else None

    def all_faults(self):
        return [fault for name in sorted(self.faults) for fault in self.faults[name]]
