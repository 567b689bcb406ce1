#!/usr/bin/python3
"""What a client sent on its control connections, from the command log of bench/delayproxy.py.

  command_counts.py LOG FILES DIRECTORIES RTT-MS

Prints one line of tab-separated fields: commands, round trips, file commands per file,
directory commands per directory, session commands, and every command with its count
("PASV:2000 STOR:2000 ..."), most frequent first.

- File commands name a file or move one: STOR, RETR, APPE, DELE, MDTM, MFMT, SIZE, RNFR, RNTO,
  SITE, MFF. Directory commands name a directory or list one: CWD, CDUP, PWD, MKD, RMD, LIST,
  NLST, MLSD (and their X forms). PASV, EPSV, PORT, EPRT and TYPE count with the transfer that
  follows them on the same connection: with STOR or RETR as file commands, with a listing as
  directory commands. Everything else (the login, FEAT, SYST, OPTS, QUIT...) is a session
  command.
- A round trip is a command the client sent after waiting for the server: on each connection,
  commands sent less than half a round trip after the first of a group went out together (sent
  without waiting for the replies in between) and count once. With RTT-MS 0, a command counts
  as a new round trip when a reply came since the client last sent.
"""

import collections
import sys

FILE_COMMANDS = {"STOR", "RETR", "APPE", "DELE", "MDTM", "MFMT", "SIZE", "RNFR", "RNTO", "SITE",
                 "MFF"}
DIRECTORY_COMMANDS = {"CWD", "XCWD", "CDUP", "XCUP", "PWD", "XPWD", "MKD", "XMKD", "RMD", "XRMD",
                      "LIST", "NLST", "MLSD"}
TRANSFER_SETUP = {"PASV", "EPSV", "PORT", "EPRT", "TYPE"}
FILE_TRANSFERS = {"STOR", "RETR", "APPE"}


def main(argv):
    log, files, directories, rtt_ms = argv[0], int(argv[1]), int(argv[2]), float(argv[3])
    half_rtt = rtt_ms / 2000.0
    verbs = collections.Counter()
    kinds = collections.Counter()
    waiting_setup = collections.defaultdict(list)  # connection -> set-up commands not yet placed
    group_start = {}  # connection -> time the current group of commands began
    replied = collections.defaultdict(lambda: True)  # connection -> a reply came since it sent
    round_trips = 0
    with open(log, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            parts = line.rstrip("\n").split(" ", 3)
            if len(parts) < 4:
                continue
            time, connection, arrow, text = float(parts[0]), parts[1], parts[2], parts[3]
            if arrow == "<":
                replied[connection] = True
                continue
            if arrow != ">":
                continue
            verb = text.split(" ", 1)[0].upper()
            verbs[verb] += 1
            if half_rtt > 0:
                start = group_start.get(connection)
                if start is None or time - start >= half_rtt:
                    group_start[connection] = time
                    round_trips += 1
            elif replied[connection]:
                round_trips += 1
            replied[connection] = False
            if verb in TRANSFER_SETUP:
                waiting_setup[connection].append(verb)
                continue
            placed = len(waiting_setup.pop(connection, []))
            if verb in FILE_COMMANDS:
                kinds["file"] += 1 + (placed if verb in FILE_TRANSFERS else 0)
                kinds["session"] += 0 if verb in FILE_TRANSFERS else placed
            elif verb in DIRECTORY_COMMANDS:
                kinds["directory"] += 1 + placed
            else:
                kinds["session"] += 1 + placed
    for left in waiting_setup.values():
        kinds["session"] += len(left)
    commands = sum(verbs.values())
    print("%d\t%d\t%.2f\t%.2f\t%d\t%s" % (
        commands, round_trips, kinds["file"] / files if files else 0.0,
        kinds["directory"] / directories if directories else 0.0, kinds["session"],
        " ".join("%s:%d" % item for item in verbs.most_common())))


if __name__ == "__main__":
    if len(sys.argv) != 5:
        raise SystemExit(__doc__)
    main(sys.argv[1:])
