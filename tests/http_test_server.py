#!/usr/bin/env python3
"""HTTP server for tests, on 127.0.0.1 only.

Serves the files of --root and can be told, per path, to misbehave:
  POST /__rules   {"<path>": {rule}, ...}   adds rules (a path may end in * for a prefix)
  POST /__reset                              forgets rules and the request log
  GET  /__log                                JSON list of the requests so far
A POST to any other path is answered like a GET of it.
A rule may hold:
  status: int            answer with this status (body: the file, or "body")
  body: str              answer with this text instead of the file
  drop_after: int        close the connection after this many body bytes
  stall_after: int       stop sending after this many body bytes ...
  stall_seconds: float   ... for this long (default 600), then go on
  trickle: int           send at most this many bytes a second
  no_length: bool        send no Content-Length (the body ends with the connection)
A folder answers with its index.html. Prints "PORT <n>" on its first line once it listens.
"""
import argparse
import json
import mimetypes
import os
import socket
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOCK = threading.Lock()
RULES = {}
LOG = []


def rule_for(path):
    with LOCK:
        if path in RULES:
            return RULES[path]
        for key, rule in RULES.items():
            if key.endswith("*") and path.startswith(key[:-1]):
                return rule
    return {}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    server_version = "ZorvTestServer/1.0"

    def log_message(self, fmt, *args):  # keep test output quiet
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        data = self.rfile.read(length) if length else b""
        if self.path == "/__rules":
            with LOCK:
                RULES.update(json.loads(data or b"{}"))
        elif self.path == "/__reset":
            with LOCK:
                RULES.clear()
                LOG.clear()
        else:
            # A form posted to a page: answered like a GET of it (and logged the same way).
            self.do_GET()
            return
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        if self.path == "/__log":
            with LOCK:
                body = json.dumps(LOG).encode()
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        path = urllib.parse.urlsplit(self.path).path
        with LOCK:
            LOG.append({"path": self.path,
                        "cache_control": self.headers.get("Cache-Control", ""),
                        "pragma": self.headers.get("Pragma", ""),
                        "user_agent": self.headers.get("User-Agent", "")})
        rule = rule_for(path)
        status = int(rule.get("status", 200))
        local = os.path.join(self.server.root, urllib.parse.unquote(path).lstrip("/"))
        local = os.path.realpath(local)
        inside = local.startswith(os.path.realpath(self.server.root) + os.sep) or \
            local == os.path.realpath(self.server.root)
        if inside and os.path.isdir(local):
            local = os.path.join(local, "index.html")
        if "body" in rule:
            body = rule["body"].encode("utf-8")
            size, source = len(body), None
        elif inside and os.path.isfile(local):
            size, source, body = os.path.getsize(local), local, None
        else:
            if status == 200:
                status = 404
            body = b"<html><body>\"Not found\"</body></html>"
            size, source = len(body), None
        self.send_response(status)
        kind = mimetypes.guess_type(source or "")[0] if source else None
        if kind and kind.startswith("text/"):
            kind += "; charset=utf-8"
        self.send_header("Content-Type", kind or "application/octet-stream")
        if not rule.get("no_length"):
            self.send_header("Content-Length", str(size))
        self.end_headers()
        try:
            self.send_body(rule, size, source, body)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def send_body(self, rule, size, source, body):
        drop = rule.get("drop_after")
        stall = rule.get("stall_after")
        trickle = rule.get("trickle")
        limit = size if drop is None else min(size, int(drop))
        if source and drop is None and stall is None and trickle is None:
            with open(source, "rb") as f:
                self.wfile.flush()
                self.connection.sendfile(f)
            return
        stream = open(source, "rb") if source else None
        sent = 0
        stalled = False
        chunk = 65536 if not trickle else max(1, int(trickle) // 10)
        try:
            while sent < limit:
                if stall is not None and not stalled and sent >= int(stall):
                    stalled = True
                    self.wfile.flush()
                    time.sleep(float(rule.get("stall_seconds", 600)))
                want = min(chunk, limit - sent)
                if stall is not None and not stalled:
                    want = min(want, int(stall) - sent) or want
                data = stream.read(want) if stream else body[sent:sent + want]
                if not data:
                    break
                self.wfile.write(data)
                sent += len(data)
                if trickle:
                    self.wfile.flush()
                    time.sleep(len(data) / float(trickle))
            self.wfile.flush()
        finally:
            if stream:
                stream.close()
        if drop is not None:
            self.connection.shutdown(socket.SHUT_RDWR)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--rules", help="JSON file of rules to start with")
    args = parser.parse_args()
    if args.rules:
        with open(args.rules, encoding="utf-8") as f:
            RULES.update(json.load(f))
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.root = os.path.abspath(args.root)
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
