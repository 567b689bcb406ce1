#!/usr/bin/python3
"""Scriptable FTP server for the tests (pyftpdlib, Debian's /usr/bin/python3).

Usage: pyftpd.py CONFIG.json

It listens on 127.0.0.1 on a port the kernel picks and writes that port to
config["ready_file"] (atomically, by rename) once it accepts connections. Every
command line it receives is appended to config["command_log"], one record per
line: "<connection number> <line>", where the line's raw bytes are escaped
(backslash, CR, LF and NUL as \\\\, \\r, \\n, \\0) so that a line holding CR or
LF stays one record. Each record is written with one write() before the command
is processed, so a client that has seen the reply can read it.

Texts in the config may hold lone surrogates U+DC80..U+DCFF: they are sent as
the bytes 0x80..0xFF ("surrogateescape"), so tests can script any bytes.

Config keys (all optional except root, ready_file, command_log):
  root, user, password, anonymous        login; anonymous also gets full rights
  tls: "none" | "explicit" | "implicit"  certfile: PEM holding chain and key
  greeting: [lines]                      replaces "220 ..." (e.g. 120 then 220)
  greeting_delay: seconds                before the greeting's last line
  close_after_greeting: bool             close the connection after it (421)
  feat: [lines]                          FEAT body lines, sent exactly as given
  replies: [rule]                        scripted replies, see ReplyRule
  pasv_address: "a.b.c.d"                address named in 227 replies
  data_faults: [rule]                    see DataFaultRule
  listing: "unix" | "dos" | "eplf" | "mlsd"   format of LIST
  listing_lines: [lines] | {ftp path: [lines]} raw LIST and MLSD output
  list_times: "auto" | "minute" | "date" | "second"   precision of LIST times
  list_zone_minutes: int                 LIST times shown at UTC + this offset
  list_local_times: bool                 LIST times shown in the process's own zone (TZ),
                                         as a server does that lists its local clock
  mdtm, mfmt: bool (default true)        whether the commands exist
  clock_ahead_seconds: int               the server's clock runs this far ahead: a file it
                                         stores gets that much later a time (MLSD, LIST and
                                         MDTM all show it)
  mdtm_set: bool                         "MDTM YYYYMMDDHHMMSS name" sets the time
  name_bytes: bool                       bytes of names that are not UTF-8 pass both ways
                                         as they are (pyftpdlib's default replaces each
                                         with U+FFFD)
  release_file: path                     held replies go on once this file exists
"""

import asynchat
import calendar
import json
import logging
import os
import re
import socket
import sys
import time

CONFIG = {}
if __name__ == "__main__":
    with open(sys.argv[1], encoding="utf-8") as config_file:
        CONFIG = json.load(config_file)
    if CONFIG.get("tls", "none") == "none":
        # Loading pyOpenSSL takes most of the start-up time; a plain server needs none of it.
        sys.modules["OpenSSL"] = None

from pyftpdlib.authorizers import DummyAuthorizer  # noqa: E402
from pyftpdlib.filesystems import AbstractedFS  # noqa: E402
from pyftpdlib.handlers import DTPHandler, FTPHandler  # noqa: E402
from pyftpdlib.servers import FTPServer  # noqa: E402
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun",
          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def reply_lines(value):
    if value is None:
        return None
    if isinstance(value, str):
        return [value]
    return list(value)


class CountedRule:
    """A rule that lets its first `skip` matches pass and then fires `times`
    times (0 = for ever). Counted per server, across connections."""

    def __init__(self, spec):
        self.spec = spec
        self.skip = int(spec.get("skip", 0))
        self.times = int(spec.get("times", 0))
        self.seen = 0
        self.fired = 0

    def take(self):
        self.seen += 1
        if self.seen <= self.skip:
            return False
        if self.times and self.fired >= self.times:
            return False
        self.fired += 1
        return True


class ReplyRule(CountedRule):
    """{"command": "CWD", "argument": "x" (optional, exact), "reply": line or
    [lines], "delay": seconds, "hold": wait until config["release_file"]
    exists, "drop": close without replying, "close": close after replying,
    "in_order": the connection's later commands wait for a delayed one (else
    they are answered meanwhile, before it), "ignore": no reply and nothing
    run, "skip": n, "times": n}.
    Without reply, drop and ignore, the real command runs after the delay (or
    hold)."""

    def matches(self, cmd, arg):
        if self.spec.get("command", "").upper() != cmd:
            return False
        if "argument" in self.spec and self.spec["argument"] != arg:
            return False
        return True


class DataFaultRule(CountedRule):
    """{"kind": "drop" | "stall" | "truncate" | "throttle", "command": "RETR" (optional),
    "bytes": n (truncate, throttle), "seconds": s (stall; 0 = for ever),
    "rate": bytes a second (throttle),
    "reply": line or [lines] sent on the control connection after the fault,
    "no_reply": bool, "skip": n, "times": n (default 1)}.
    drop: the data connection is reset as soon as the transfer starts.
    stall: nothing is sent or read for `seconds`, then the transfer runs.
    truncate: the data connection is closed normally after `bytes` bytes, or at
    the transfer's natural end when that comes first; either way the fault's
    reply ends it (so a large `bytes` replaces only the final reply).
    throttle (uploads): the server reads `rate` bytes a second in pieces of
    16 KiB, as a slow link would carry them; with `bytes` (> 0) it stops
    reading for ever once it has that many."""

    def __init__(self, spec):
        spec = dict(spec)
        spec.setdefault("times", 1)
        super().__init__(spec)

    def matches(self, cmd):
        wanted = self.spec.get("command")
        return not wanted or wanted.upper() == cmd


REPLY_RULES = []
DATA_FAULT_RULES = []


class CommandRecord:
    fd = None

    @classmethod
    def write(cls, connection, raw):
        escaped = (raw.replace(b"\\", b"\\\\").replace(b"\r", b"\\r")
                   .replace(b"\n", b"\\n").replace(b"\0", b"\\0"))
        os.write(cls.fd, b"%d %s\n" % (connection, escaped))


def listed_time(mtime):
    if CONFIG.get("list_local_times", False):
        return time.localtime(mtime)
    return time.gmtime(mtime + 60 * int(CONFIG.get("list_zone_minutes", 0)))


def list_time_text(mtime):
    shown = listed_time(mtime)
    month = MONTHS[shown.tm_mon - 1]
    mode = CONFIG.get("list_times", "auto")
    if mode == "auto":
        mode = "date" if abs(time.time() - mtime) > 180 * 24 * 3600 else "minute"
    if mode == "minute":
        return "%s %02d %02d:%02d" % (month, shown.tm_mday, shown.tm_hour, shown.tm_min)
    if mode == "second":
        return "%s %02d %02d:%02d:%02d %d" % (month, shown.tm_mday, shown.tm_hour,
                                              shown.tm_min, shown.tm_sec, shown.tm_year)
    return "%s %02d  %d" % (month, shown.tm_mday, shown.tm_year)


def dos_time_text(mtime):
    shown = listed_time(mtime)
    hour = shown.tm_hour % 12 or 12
    return "%02d-%02d-%02d  %02d:%02d%s" % (shown.tm_mon, shown.tm_mday, shown.tm_year % 100,
                                            hour, shown.tm_min,
                                            "PM" if shown.tm_hour >= 12 else "AM")


class ScriptedFS(AbstractedFS):
    """Listing formats no real server emits (DOS, EPLF) and LIST times in a
    chosen zone and precision."""

    def format_list(self, basedir, listing, ignore_err=True):
        style = CONFIG.get("listing", "unix")
        if style == "mlsd":
            perms = self.cmd_channel.authorizer.get_perms(self.cmd_channel.username)
            yield from self.format_mlsx(basedir, listing, perms,
                                        self.cmd_channel._current_facts, ignore_err)
            return
        for name in listing:
            path = os.path.join(basedir, name)
            try:
                st = os.lstat(path)
                if os.path.islink(path) and style != "unix":
                    st = os.stat(path)
            except OSError:
                if ignore_err:
                    continue
                raise
            is_dir = (st.st_mode & 0o170000) == 0o040000
            if style == "dos":
                middle = "%-20s" % "      <DIR>" if is_dir else "%20d" % st.st_size
                line = "%s %s %s" % (dos_time_text(st.st_mtime), middle, name)
            elif style == "eplf":
                facts = "+i%d.%d,m%d," % (st.st_dev, st.st_ino, int(st.st_mtime))
                facts += "/," if is_dir else "r,s%d," % st.st_size
                line = "%s\t%s" % (facts, name)
            else:
                kind = {0o040000: "d", 0o120000: "l"}.get(st.st_mode & 0o170000, "-")
                mode = kind + "".join(
                    ch if st.st_mode & (1 << (8 - i)) else "-"
                    for i, ch in enumerate("rwxrwxrwx"))
                shown = name
                if kind == "l":
                    shown += " -> " + os.readlink(path)
                line = "%s %3d %-8s %-8s %8d %s %s" % (
                    mode, st.st_nlink, "ftp", "ftp", st.st_size,
                    list_time_text(st.st_mtime), shown)
            yield (line + "\r\n").encode("utf8", "surrogateescape")


def make_handler_class():
    tls = CONFIG.get("tls", "none")
    base, dtp_base = FTPHandler, DTPHandler
    if tls != "none":
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler
        base, dtp_base = TLS_FTPHandler, TLS_DTPHandler

    class ScriptedDTP(dtp_base):
        fault = None

        def _apply_fault(self):
            cmd = (self.cmd or self.cmd_channel.transfer_command or "").upper()
            for rule in DATA_FAULT_RULES:
                if rule.matches(cmd) and rule.take():
                    self.fault = rule.spec
                    break
            if self.fault is None:
                return False
            kind = self.fault.get("kind")
            if kind == "drop":
                self._initialized = True
                self._set_fault_reply("426 Data connection dropped.")
                try:
                    self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                           b"\1\0\0\0\0\0\0\0")
                except OSError:
                    pass
                self._error = True  # no TLS close_notify: a reset, not an end
                self.close()
                return True
            if kind == "stall":
                self._initialized = True
                self.stalled = True
                self.modify_ioloop_events(0)
                seconds = float(self.fault.get("seconds", 0))
                if seconds > 0:
                    self.fault = None
                    return "later", seconds
                return True
            if kind == "truncate":
                self.truncate_left = int(self.fault.get("bytes", 0))
            if kind == "throttle":
                # One TLS record at most: nothing is left decrypted and unread in the TLS
                # layer while reading pauses.
                self.ac_in_buffer_size = 16384
            return False

        def _set_fault_reply(self, default):
            if self.fault.get("no_reply"):
                self._resp = ()
            else:
                lines = reply_lines(self.fault.get("reply")) or [default]
                for line in lines[:-1]:
                    self.cmd_channel.push(line + "\r\n")
                self._resp = (lines[-1], logging.info)

        def push_with_producer(self, producer):
            outcome = self._apply_fault()
            if outcome is True:
                return
            if isinstance(outcome, tuple):
                self.call_later(outcome[1], self._resume_send, producer)
                return
            if self.fault and self.fault.get("kind") == "truncate":
                producer = TruncatingProducer(producer, self.truncate_left)
            super().push_with_producer(producer)

        def _resume_send(self, producer):
            self.stalled = False
            super().push_with_producer(producer)
            self.close_when_done()

        stalled = False

        def close_when_done(self):
            # The caller ends the channel right after starting the transfer; a stalled
            # transfer ends it when it resumes.
            if not self.stalled:
                super().close_when_done()

        def enable_receiving(self, type, cmd):
            self.cmd = cmd
            outcome = self._apply_fault()
            if outcome is True:
                return
            if isinstance(outcome, tuple):
                self.call_later(outcome[1], super().enable_receiving, type, cmd)
                return
            super().enable_receiving(type, cmd)

        def use_sendfile(self):
            return False

        throttle_start = None

        def recv(self, buffer_size):
            chunk = super().recv(buffer_size)
            if chunk and self.fault and self.fault.get("kind") == "throttle":
                self._throttle(self.tot_bytes_received + len(chunk))
            return chunk

        def _throttle(self, received):
            now = time.monotonic()
            if self.throttle_start is None:
                self.throttle_start = now
            limit = int(self.fault.get("bytes", 0))
            if limit and received >= limit:
                self.modify_ioloop_events(0)  # for ever
                return
            due = self.throttle_start + received / float(self.fault["rate"])
            if due > now:
                self.modify_ioloop_events(0)
                self.call_later(due - now, self._resume_reading)

        def _resume_reading(self):
            if not self._closed:
                self.modify_ioloop_events(self.ioloop.READ)

        def handle_read(self):
            if self.fault and self.fault.get("kind") == "truncate" and self.receive:
                if self.tot_bytes_received >= self.truncate_left:
                    self._set_fault_reply("426 Connection closed; transfer aborted.")
                    self.close()
                    return
            super().handle_read()

        def handle_close(self):
            if self.fault and self.fault.get("kind") == "truncate":
                self._set_fault_reply("426 Connection closed; transfer aborted.")
                self.close()
                return
            super().handle_close()

    class ScriptedHandler(base):
        connections = 0
        dtp_handler = ScriptedDTP
        abstracted_fs = ScriptedFS
        auth_failed_timeout = 0
        max_login_attempts = 1000
        banner = "Mirsand test server ready."
        proto_cmds = dict(base.proto_cmds)
        if not CONFIG.get("mdtm", True):
            del proto_cmds["MDTM"]
        if not CONFIG.get("mfmt", True):
            del proto_cmds["MFMT"]
        if CONFIG.get("pasv_address"):
            masquerade_address = CONFIG["pasv_address"]
        if CONFIG.get("name_bytes"):
            # Commands and listings go through str: "surrogateescape" carries every byte of a
            # name to the disk and back unchanged, as a Unix server written in C does.
            unicode_errors = "surrogateescape"
        if tls != "none":
            certfile = CONFIG["certfile"]

        def on_file_received(self, file):
            ahead = int(CONFIG.get("clock_ahead_seconds", 0))
            if ahead:
                stamp = time.time() + ahead
                os.utime(file, (stamp, stamp))

        def __init__(self, conn, server, ioloop=None):
            ScriptedHandler.connections += 1
            self.connection_number = ScriptedHandler.connections
            super().__init__(conn, server, ioloop)

        def handle(self):
            if tls == "implicit":
                self.on_connect()
                self.secure_connection(self.ssl_context)
            else:
                self.send_greeting()

        def handle_ssl_established(self):
            if tls == "implicit" and not getattr(self, "greeted", False):
                self.send_greeting()

        def send_greeting(self):
            self.greeted = True
            self.pending_lines = []
            if tls != "implicit":
                self.on_connect()
            lines = reply_lines(CONFIG.get("greeting")) or ["220 " + self.banner]
            for line in lines[:-1]:
                self.push(line + "\r\n")
            delay = float(CONFIG.get("greeting_delay", 0))
            if delay > 0:
                self.call_later(delay, self.finish_greeting, lines[-1])
            else:
                self.finish_greeting(lines[-1])

        def finish_greeting(self, line):
            self.respond(line)
            if CONFIG.get("close_after_greeting"):
                self.close_when_done()
                return
            # Commands that arrived before the greeting was complete run now, as a
            # server that reads nothing before greeting would run them.
            pending, self.pending_lines = self.pending_lines, None
            for raw in pending:
                self._in_buffer = [raw]
                super().found_terminator()

        pending_lines = None
        # Lines that wait for a delayed "in_order" command to be answered.
        waiting_lines = None

        def found_terminator(self):
            raw = b"".join(self._in_buffer)
            CommandRecord.write(self.connection_number, raw)
            for queue in (self.pending_lines, self.waiting_lines):
                if queue is not None:
                    queue.append(raw)
                    self._in_buffer = []
                    self._in_buffer_len = 0
                    return
            super().found_terminator()

        def pre_process_command(self, line, cmd, arg):
            for rule in REPLY_RULES:
                if rule.matches(cmd, arg) and rule.take():
                    delay = float(rule.spec.get("delay", 0))
                    if rule.spec.get("ignore"):
                        pass
                    elif rule.spec.get("hold"):
                        self.hold_rule(rule.spec, line, cmd, arg)
                    elif delay > 0 and rule.spec.get("in_order"):
                        self.waiting_lines = []
                        self.call_later(delay, self.run_in_order, rule.spec, line, cmd, arg)
                    elif delay > 0:
                        self.call_later(delay, self.run_rule, rule.spec, line, cmd, arg)
                    else:
                        self.run_rule(rule.spec, line, cmd, arg)
                    return
            if cmd == "MDTM" and CONFIG.get("mdtm_set") and self.authenticated:
                match = re.fullmatch(r"(\d{14}) (.+)", arg)
                if match:
                    return self.set_time_by_mdtm(match.group(1), match.group(2))
            super().pre_process_command(line, cmd, arg)

        def run_in_order(self, spec, line, cmd, arg):
            self.run_rule(spec, line, cmd, arg)
            waiting, self.waiting_lines = self.waiting_lines, None
            for index, raw in enumerate(waiting):
                if self._closed:
                    return
                if self.waiting_lines is not None:
                    # Another delayed command: the rest waits for it in turn.
                    self.waiting_lines.extend(waiting[index:])
                    return
                self._in_buffer = [raw]
                super().found_terminator()

        def hold_rule(self, spec, line, cmd, arg):
            # The command is in the record already; the reply waits for the test's word.
            if self._closed:
                return
            if os.path.exists(CONFIG["release_file"]):
                self.run_rule(spec, line, cmd, arg)
            else:
                self.call_later(0.02, self.hold_rule, spec, line, cmd, arg)

        def run_rule(self, spec, line, cmd, arg):
            if self._closed:
                return
            if spec.get("drop"):
                self._error = True
                self.close()
                return
            lines = reply_lines(spec.get("reply"))
            if lines is None:
                super().pre_process_command(line, cmd, arg)
                return
            for text in lines:
                self.push(text + "\r\n")
            if spec.get("close"):
                self.close_when_done()

        def push(self, text):
            # Scripted texts carry arbitrary bytes as lone surrogates (see the C++ side).
            asynchat.async_chat.push(self, text.encode("utf8", "surrogateescape"))

        def set_time_by_mdtm(self, timeval, name):
            path = self.fs.ftp2fs(name)
            if not self.fs.validpath(path) or not self.fs.isfile(path):
                self.respond("550 %s is not retrievable." % name)
                return
            secs = calendar.timegm(time.strptime(timeval, "%Y%m%d%H%M%S"))
            os.utime(path, (secs, secs))
            self.respond("213 Modify=%s; %s." % (timeval, name))

        transfer_command = None

        def push_dtp_data(self, data, isproducer=False, file=None, cmd=None):
            # The data channel learns its command only after the transfer started;
            # the faults need it before.
            self.transfer_command = cmd
            super().push_dtp_data(data, isproducer, file, cmd)

        def ftp_FEAT(self, line):
            lines = CONFIG.get("feat")
            if lines is None:
                return super().ftp_FEAT(line)
            self.push("211-Features:\r\n")
            for text in lines:
                self.push(text + "\r\n")
            self.respond("211 End")

        def raw_listing(self, path):
            lines = CONFIG.get("listing_lines")
            if lines is None:
                return None
            if isinstance(lines, dict):
                lines = lines.get(self.fs.fs2ftp(path))
                if lines is None:
                    return None
            return "".join(text + "\r\n" for text in lines).encode("utf8", "surrogateescape")

        def ftp_LIST(self, path):
            data = self.raw_listing(path)
            if data is None:
                return super().ftp_LIST(path)
            self.push_dtp_data(ListProducer(data), isproducer=True, cmd="LIST")
            return path

        def ftp_MLSD(self, path):
            data = self.raw_listing(path)
            if data is None:
                return super().ftp_MLSD(path)
            self.push_dtp_data(ListProducer(data), isproducer=True, cmd="MLSD")
            return path

    return ScriptedHandler


class ListProducer:
    def __init__(self, data):
        self.data = data

    def more(self):
        data, self.data = self.data, b""
        return data


class TruncatingProducer:
    """Passes on at most `left` bytes of the wrapped producer, then ends."""

    def __init__(self, producer, left):
        self.producer = producer
        self.left = left
        self.pending = b""

    def more(self):
        if self.left <= 0:
            return b""
        data = self.pending or self.producer.more()
        self.pending = b""
        if len(data) > self.left:
            data = data[:self.left]
        self.left -= len(data)
        return data


def main():
    REPLY_RULES.extend(ReplyRule(spec) for spec in CONFIG.get("replies", []))
    DATA_FAULT_RULES.extend(DataFaultRule(spec) for spec in CONFIG.get("data_faults", []))
    CommandRecord.fd = os.open(CONFIG["command_log"],
                               os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o600)

    level = logging.DEBUG if os.environ.get("MIRSAND_FTPD_DEBUG") else logging.INFO
    logging.basicConfig(level=level, stream=sys.stderr,
                        format="%(asctime)s %(message)s")

    authorizer = DummyAuthorizer()
    if CONFIG.get("user"):
        authorizer.add_user(CONFIG["user"], CONFIG.get("password", ""), CONFIG["root"],
                            perm="elradfmwMT")
    if CONFIG.get("anonymous"):
        authorizer.add_anonymous(CONFIG["root"], perm="elradfmwMT")

    handler = make_handler_class()
    handler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", 0), handler)
    port = server.address[1]
    ready = CONFIG["ready_file"]
    with open(ready + ".tmp", "w") as f:
        f.write("%d\n" % port)
    os.rename(ready + ".tmp", ready)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
