#!/usr/bin/env python3
"""generate.py RECORDS OUT_PREFIX

Writes OUT_PREFIX.xml and OUT_PREFIX.bplist: one dictionary holding RECORDS
records of mixed types (strings, integers, reals, dates, data, booleans,
nested arrays and dictionaries). 100,000 records make about 75 MB of XML and
29 MB of binary. Written with python3's plistlib, so neither file comes from
the runtime under test. Deterministic for a given RECORDS.
"""
import datetime
import plistlib
import random
import sys

WORDS = ("alpha beta gamma delta epsilon zeta theta kappa lambda omicron sigma omega "
         "river stone cloud ember frost meadow harbor lantern orchard summit "
         "größe café naïve 東京 数据 北京 😀").split()
CITIES = [f"City {n}" for n in range(60)]


def text(rng, lo, hi):
    return " ".join(rng.choice(WORDS) for _ in range(rng.randint(lo, hi)))


def record(rng, i):
    return {
        "id": i,
        "uuid": "%032x" % rng.getrandbits(128),
        "name": f"User {i} {rng.choice(WORDS)}",
        "active": rng.random() < 0.5,
        "score": rng.uniform(0, 1000),
        "balance": rng.randint(-10**12, 10**12),
        "created": datetime.datetime(2000, 1, 1) + datetime.timedelta(seconds=rng.randint(0, 800_000_000)),
        "avatar": rng.randbytes(rng.randint(6, 12)),
        "address": {
            "street": f"{rng.randint(1, 999)} {rng.choice(WORDS)} street",
            "city": rng.choice(CITIES),
        },
        "notes": text(rng, 3, 10),
        "counters": [rng.randint(0, 100000) for _ in range(rng.randint(1, 3))],
    }


def main():
    count, prefix = int(sys.argv[1]), sys.argv[2]
    rng = random.Random(count)
    root = {"generator": "bench", "count": count, "records": [record(rng, i) for i in range(count)]}
    with open(prefix + ".xml", "wb") as f:
        plistlib.dump(root, f, fmt=plistlib.FMT_XML, sort_keys=False)
    with open(prefix + ".bplist", "wb") as f:
        plistlib.dump(root, f, fmt=plistlib.FMT_BINARY, sort_keys=False)


main()
