#!/usr/bin/env python3
"""Writes the hostile fixtures: small files that once made the runtime build
or refuse what it should not. Run: python3 make_hostile_fixtures.py fixtures/hostile/
"""
import struct
import sys
from pathlib import Path

out = Path(sys.argv[1] if len(sys.argv) > 1 else "fixtures/hostile")


def bplist(objects, top=0, ref_size=2):
    """A binary list of already encoded objects; references are ref_size bytes."""
    body = b"bplist00"
    offsets = []
    for o in objects:
        offsets.append(len(body))
        body += o
    offset_size = 1 if len(body) < 256 else 2 if len(body) < 65536 else 4
    table = len(body)
    for off in offsets:
        body += off.to_bytes(offset_size, "big")
    return body + bytes(6) + struct.pack(">BBQQQ", offset_size, ref_size, len(objects), top, table)


def array(refs, ref_size=2):
    n = len(refs)
    head = bytes([0xA0 | n]) if n < 15 else bytes([0xAF, 0x11]) + n.to_bytes(2, "big")
    return head + b"".join(r.to_bytes(ref_size, "big") for r in refs)


# 483 nested arrays around three levels of sharing, 125 wide each: under two
# million values in a 3.2 KB file, but each of them indented by 486 tabs,
# about a gigabyte of XML text.
depth, fan = 483, 125
objects = [array([k + 1]) for k in range(depth)]      # 0 .. depth-1: the chain
objects.append(array([depth + 1] * fan))               # depth: 125 times the next
objects.append(array([depth + 2] * fan))
objects.append(array([depth + 3] * fan))
objects.append(b"\x10\x01")                            # the integer 1
(out / "deep_shared.bplist").write_bytes(bplist(objects))

# A date whose fraction rounds it into the year 10000.
(out / "date_rounds_into_year_10000.plist").write_text(
    "<plist><date>9999-12-31T23:59:59.99999999Z</date></plist>\n")

# A character reference with forty leading zeros: valid XML.
(out / "reference_with_forty_zeros.plist").write_text(
    "<plist><string>&#x" + "0" * 40 + "41;</string></plist>\n")

# A reference equal to the object count, the first number past the tables,
# in a top array large enough that its entries are read on several threads
# when the reading is split finely (as the fuzzer splits it).
objects = [array([1, 2, 3, 4, 5, 6, 7, 9])] + [array([8])] * 7 + [b"\x09"]
(out / "reference_equal_to_the_count.bplist").write_bytes(bplist(objects))

# Seeds for the fuzzers: tables that share and overlap objects.
def with_table(objects, offsets, ref_size, top):
    body = b"bplist00" + objects
    table = len(body)
    offset_size = 1 if table < 256 else 2
    for off in offsets:
        body += off.to_bytes(offset_size, "big")
    return body + bytes(6) + struct.pack(">BBQQQ", offset_size, ref_size, len(offsets), top, table)


# Every entry names one string; an array of them all is object 0's twin.
string = bytes([0x5F, 0x10, 40]) + b"&<>" * 13 + b"x"
(out / "shared_offsets.bplist").write_bytes(
    with_table(bytes([0xA4, 1, 2, 3, 1]) + string, [8, 13, 13, 13], 1, 0))
# UTF-16 strings that begin every four bytes and overlap to the end.
units, count = 2 * 6 + 4, 6
chunks = b"".join(b"\x6f\x11" + (units - 2 - 2 * k).to_bytes(2, "big") for k in range(count))
chunks += "ABCD".encode("utf-16-be")
top = bytes([0xA0 | count]) + bytes(range(count))
(out / "overlapping_strings.bplist").write_bytes(
    with_table(chunks + top, [8 + 4 * k for k in range(count)] + [8 + len(chunks)], 1, count))
# An array that names one escaped string twenty times.
(out / "shared_escaped_string.bplist").write_bytes(
    with_table(bytes([0xAF, 0x10, 20]) + bytes([1] * 20) + string, [8, 8 + 23], 1, 0))
