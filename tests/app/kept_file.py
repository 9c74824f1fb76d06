#!/usr/bin/env python3
"""Reads a file of kept unsaved edits the way the program writes it, for
the tests that look at what a killed program left behind.

  kept_file.py text FILE      the kept text, as bytes, on stdout
  kept_file.py header FILE    the header (JSON) on stdout

Exits 1 when the file is not whole: wrong magic, lengths or checksum.
"""
import hashlib
import struct
import sys

MAGIC = b"QRVKEPT1"


def read(path):
    data = open(path, "rb").read()
    if not data.startswith(MAGIC):
        sys.exit("not a kept-edits file")
    (hlen,) = struct.unpack_from("<I", data, 8)
    header = data[12:12 + hlen]
    (tlen,) = struct.unpack_from("<Q", data, 12 + hlen)
    text_at = 12 + hlen + 8
    if len(data) != text_at + tlen + 32:
        sys.exit("lengths do not match the file")
    if hashlib.sha256(data[:text_at + tlen]).digest() != data[text_at + tlen:]:
        sys.exit("checksum does not match")
    return header, data[text_at:text_at + tlen]


if __name__ == "__main__":
    what, path = sys.argv[1], sys.argv[2]
    header, text = read(path)
    sys.stdout.buffer.write(text if what == "text" else header)
