#!/usr/bin/python3
"""Runs an FTP server the way inetd does, for the tests.

Usage: inetd.py READY_FILE PROGRAM [ARGUMENT...]

Listens on 127.0.0.1 on a port the kernel picks, writes that port to READY_FILE
(atomically, by rename) and then runs PROGRAM once per accepted connection with
the connection as its standard input and output (standard error is inherited).

Why not the servers' own listeners: the port is never guessed, so parallel test
processes cannot race for it, and proftpd's standalone scoreboard, which stalls
bursts of logins for up to a second, is not involved.
"""

import os
import select
import signal
import socket
import subprocess
import sys

children = set()


def reap():
    try:
        while True:
            pid = os.waitpid(-1, os.WNOHANG)[0]
            if pid <= 0:
                break
            children.discard(pid)
    except ChildProcessError:
        pass


def stop(signum, frame):
    # vsftpd makes each connection's process a session leader, out of our process group:
    # end those sessions (the session's own helper processes included) by their group.
    for pid in children:
        for kill in (os.killpg, os.kill):
            try:
                kill(pid, signal.SIGKILL)
            except OSError:
                pass
    sys.exit(0)


def main():
    ready, program = sys.argv[1], sys.argv[2:]
    signal.signal(signal.SIGTERM, stop)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    with open(ready + ".tmp", "w") as f:
        f.write("%d\n" % listener.getsockname()[1])
    os.rename(ready + ".tmp", ready)
    while True:
        readable, _, _ = select.select([listener], [], [], 1.0)
        reap()
        if not readable:
            continue
        connection, _ = listener.accept()
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        child = subprocess.Popen(program, stdin=connection, stdout=connection, close_fds=True)
        children.add(child.pid)
        connection.close()


if __name__ == "__main__":
    main()
