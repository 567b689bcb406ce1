#!/usr/bin/python3
"""A scripted update service for the tests: HTTPS on 127.0.0.1.

Usage: update_service.py READY_FILE CERTIFICATE KEY BODY_FILE LOG_FILE [--silent]

Listens on a port the kernel picks and writes it to READY_FILE (atomically, by
rename). Every GET is answered "200 OK" with the bytes of BODY_FILE as a
text/plain body; the request line and its headers are appended to LOG_FILE,
one "path<TAB>user-agent" line per request, for the test to read. With --silent
the TLS handshake completes but no request is ever answered (the connection is
held open), for the client's time-out.

The server certificate and key are PEM files from the tests' certificate
authority; a client that does not trust it, or that reaches the server by a
name the certificate does not carry, must refuse the connection.
"""

import http.server
import os
import ssl
import sys
import threading


def main():
    ready, certificate, key, body_file, log_file = sys.argv[1:6]
    silent = "--silent" in sys.argv[6:]
    held = []

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            with open(log_file, "a") as log:
                log.write("%s\t%s\n" % (self.path, self.headers.get("User-Agent", "")))
            if silent:
                # Keep the socket (and so the connection) alive without answering.
                held.append(self.connection)
                threading.Event().wait()
                return
            with open(body_file, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, format, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    # A failed handshake (the client refusing the certificate) ends that connection only.
    server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(ready + ".tmp", "w") as f:
        f.write("%d\n" % server.server_address[1])
    os.rename(ready + ".tmp", ready)
    server.serve_forever()


if __name__ == "__main__":
    main()
