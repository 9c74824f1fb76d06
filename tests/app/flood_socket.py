#!/usr/bin/env python3
"""Floods a local socket the way a careless or hostile client would:
idle connections, then senders that each leave a long line unfinished.
Holds every connection it made until it is killed; prints what it did."""
import errno
import resource
import socket
import sys
import time

path, idle, senders, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))

held = []
def connect(deadline):
    while time.monotonic() < deadline:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.setblocking(False)
        code = s.connect_ex(path)
        if code == 0:
            return s
        s.close()
        if code not in (errno.EAGAIN, errno.ECONNREFUSED, errno.ENOENT):
            raise OSError(code, "connect")
        time.sleep(0.001)
    return None

deadline = time.monotonic() + 60
made = 0
for _ in range(idle):
    s = connect(deadline)
    if s is None:
        break
    held.append(s)
    made += 1
chunk = b"x" * size
sent = 0
for _ in range(senders):
    s = connect(deadline)
    if s is None:
        break
    try:
        sent += s.send(chunk)
    except OSError:
        pass
    held.append(s)
    made += 1
print(f"connections {made} bytes {sent}", flush=True)
while True:
    time.sleep(60)
