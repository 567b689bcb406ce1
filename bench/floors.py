#!/usr/bin/python3
"""The floors of the peer comparison: what the rows cost at the least.

  floors.py minimal HOST PORT USER REMOTE-ROOT LOCAL-FOLDER MODE CONNECTIONS LISTING [CHANGED-LIST]
  floors.py tcp-copy LOCAL-FOLDER DESTINATION-FOLDER

minimal: an FTP client that already knows the plan and sends only what the protocol needs,
with the password in BENCH_PASSWORD. MODE upload: MKD for every directory, then PASV and STOR
per file (the bytes read and sent in blocks of 64 KiB, see send_file). MODE no-change: one listing per directory (LISTING mlsd: MLSD; list-mdtm: LIST and an
MDTM per file, as a server whose listings lack seconds needs). MODE changed: the listings of
no-change, then PASV and STOR for each file named (relative, one a line) in CHANGED-LIST. The
work is cut by directory over CONNECTIONS processes, each with its own login.

tcp-copy: the local folder's files over one TCP connection on 127.0.0.1 into files in the
destination folder, sent as send_file sends them and written in blocks of at most 64 KiB (on
the virtual machine these were measured on, 1 MiB writes into the page cache took seven times
as long); prints the seconds from the connect to the last byte written.
"""

import ftplib
import os
import socket
import sys
import time
from multiprocessing import Process


def tree(folder):
    """The directories (relative, parents first) and the files of each, sorted."""
    directories, files = [""], {"": []}
    for parent, names, file_names in os.walk(folder):
        names.sort()
        relative = os.path.relpath(parent, folder)
        relative = "" if relative == "." else relative
        files.setdefault(relative, [])
        for name in names:
            child = os.path.join(relative, name)
            directories.append(child)
            files[child] = []
        files[relative] = sorted(file_names)
    return directories, files


def remote(root, relative):
    return root.rstrip("/") + "/" + relative if relative else root


def login(host, port, user):
    ftp = ftplib.FTP()
    ftp.connect(host, port)
    ftp.login(user, os.environ["BENCH_PASSWORD"])
    ftp.voidcmd("TYPE I")
    return ftp


BLOCK = 1 << 16


def send_file(connection, source):
    """Reads the file in 64 KiB blocks and sends each. Not sendfile: over 127.0.0.1 the
    receiver then copies out of the sender's page cache pages, and the copy of 20 x 50 MiB took
    0.90-1.40 s that way against 0.47-0.64 s with these sends (six runs each, two CPUs)."""
    buffer = bytearray(BLOCK)
    view = memoryview(buffer)
    while True:
        count = source.readinto(buffer)
        if not count:
            return
        connection.sendall(view[:count])


def store(ftp, local_path, remote_path):
    with open(local_path, "rb", buffering=0) as source:
        with ftp.transfercmd("STOR " + remote_path) as data:
            send_file(data, source)
    ftp.voidresp()


def listing(ftp, command):
    lines = []
    with ftp.transfercmd(command) as data:
        with data.makefile("rb") as stream:
            for line in stream:
                lines.append(line.rstrip(b"\r\n").decode("utf-8", "replace"))
    ftp.voidresp()
    return lines


def worker(args, directories, files, changed):
    host, port, user, root, local, mode, listing_kind = args
    ftp = login(host, port, user)
    for relative in directories:
        path = remote(root, relative)
        if mode == "upload":
            if relative:
                ftp.voidcmd("MKD " + path)
            for name in files[relative]:
                store(ftp, os.path.join(local, relative, name), path + "/" + name)
            continue
        if listing_kind == "mlsd":
            listing(ftp, "MLSD " + path)
        else:
            for line in listing(ftp, "LIST " + path):
                if line.startswith("-"):
                    ftp.voidcmd("MDTM " + path + "/" + line.split(None, 8)[8])
        for name in files[relative]:
            if os.path.join(relative, name) in changed:
                store(ftp, os.path.join(local, relative, name), path + "/" + name)
    ftp.quit()


def minimal(argv):
    host, port, user, root, local, mode, connections, listing_kind = argv[:8]
    changed = set()
    if mode == "changed":
        with open(argv[8]) as names:
            changed = {line.strip() for line in names if line.strip()}
    directories, files = tree(local)
    args = (host, int(port), user, root, local, mode, listing_kind)
    count = int(connections)
    if len(directories) == 1 and count > 1:
        # All files in one folder: cut by file.
        processes = [
            Process(target=worker, args=(args, [""], {"": files[""][i::count]}, changed))
            for i in range(count)
        ]
    else:
        # Cut by directory; each connection makes its own directories, so their parents must
        # be there already: trees one level deep only.
        if any(os.sep in d for d in directories):
            raise SystemExit("floors.py: only trees one level deep are cut by directory")
        processes = [
            Process(target=worker, args=(args, directories[i::count], files, changed))
            for i in range(count)
        ]
    for process in processes:
        process.start()
    failed = False
    for process in processes:
        process.join()
        failed = failed or process.exitcode != 0
    if failed:
        raise SystemExit("floors.py: a connection of the minimal client failed")


def tcp_copy(argv):
    local, destination = argv
    names = sorted(os.listdir(local))
    sizes = [os.path.getsize(os.path.join(local, n)) for n in names]
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    port = listener.getsockname()[1]
    ready_read, ready_write = os.pipe()
    child = os.fork()
    if child == 0:
        connection, _ = listener.accept()
        buffer = bytearray(BLOCK)
        view = memoryview(buffer)
        for name, size in zip(names, sizes):
            with open(os.path.join(destination, name), "wb") as out:
                left = size
                while left > 0:
                    count = connection.recv_into(view, min(left, len(buffer)))
                    if count == 0:
                        os._exit(1)
                    out.write(view[:count])
                    left -= count
        os.write(ready_write, b"x")
        os._exit(0)
    start = time.monotonic()
    sender = socket.create_connection(("127.0.0.1", port))
    for name in names:
        with open(os.path.join(local, name), "rb", buffering=0) as source:
            send_file(sender, source)
    os.read(ready_read, 1)
    elapsed = time.monotonic() - start
    sender.close()
    _, status = os.waitpid(child, 0)
    if status != 0:
        raise SystemExit("floors.py: the TCP copy lost bytes")
    print("%.4f" % elapsed)


if __name__ == "__main__":
    if len(sys.argv) >= 10 and sys.argv[1] == "minimal":
        minimal(sys.argv[2:])
    elif len(sys.argv) == 4 and sys.argv[1] == "tcp-copy":
        tcp_copy(sys.argv[2:])
    else:
        raise SystemExit(__doc__)
