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
import socket
import subprocess
import sys


def reap():
    try:
        while os.waitpid(-1, os.WNOHANG)[0] > 0:
            pass
    except ChildProcessError:
        pass


def main():
    ready, program = sys.argv[1], sys.argv[2:]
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
        subprocess.Popen(program, stdin=connection, stdout=connection, close_fds=True)
        connection.close()


if __name__ == "__main__":
    main()
