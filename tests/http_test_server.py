#!/usr/bin/env python3
"""HTTP server for tests, on 127.0.0.1 only.

Serves the files of --root and can be told, per path, to misbehave:
  POST /__rules   {"<path>": {rule}, ...}   adds rules (a path may end in * for a prefix); a
                  path may also take a list of rules, applied in turn as their "times" run out
  POST /__reset                              forgets rules and the request log
  GET  /__log                                JSON list of the requests so far
A POST to any other path is answered like a GET of it.
A rule may hold:
  status: int            answer with this status (body: the file, or "body")
  body: str              answer with this text instead of the file
  drop_after: int        close the connection after this many body bytes
  stall_after: int       stop sending after this many body bytes (all of them: before the end) ...
  stall_seconds: float   ... for this long (default 600), then go on
  trickle: int           send at most this many bytes a second
  no_length: bool        send no Content-Length (the body ends with the connection)
  length: int            announce this Content-Length (the body is cut or padded to it)
  pad: int               send this many bytes ("#") after the file, counted in Content-Length
  shift_range: int       answer a Range request from this many bytes further on (its
                         Content-Range says so)
  times: int             the rule holds for the next this many requests only, then is gone
  cut_every: int         every answer closes the connection after this many body bytes
  ignore_ranges: bool    answer a Range request with the whole file (200)
  no_validators: bool    send neither ETag nor Last-Modified
  etag: str              send this ETag instead of the file's own
  retry_after: str       send this Retry-After header
Files are served with an ETag and a Last-Modified, and a "Range: bytes=a-" or "a-b" request (with
an If-Range that matches, when one is sent) gets a 206 with its Content-Range; a range that starts
at or after the end gets a 416. The log records each request's Range and If-Range and the number
of body bytes sent, and the client's port ("peer": requests on one connection share it).
A folder answers with its index.html. Prints "PORT <n>" on its first line once it listens.
With --keep-alive, answers speak HTTP/1.1 and a connection serves request after request (an
answer under a rule still closes its connection after it); otherwise HTTP/1.0, one request each.
With --parent-fd, the server ends once that pipe's other end closes (its parent died).
"""
import argparse
import email.utils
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
        rule = RULES.get(path)
        if rule is None:
            for key, candidate in RULES.items():
                if key.endswith("*") and path.startswith(key[:-1]):
                    rule = candidate
                    break
        if rule is None:
            return {}
        # A list of rules holds them in turn: the first whose "times" are not used up applies.
        for part in rule if isinstance(rule, list) else [rule]:
            if "times" in part:
                if part["times"] <= 0:
                    continue
                part["times"] -= 1
            return dict(part)
        return {}


def validators(local):
    st = os.stat(local)
    etag = '"%x-%x-%x"' % (st.st_ino, st.st_size, st.st_mtime_ns)
    return etag, email.utils.formatdate(st.st_mtime, usegmt=True)


def parse_range(value, size):
    """(first, last) of a single "bytes=a-" or "bytes=a-b" range, or None."""
    if not value or not value.startswith("bytes=") or "," in value:
        return None
    first, _, last = value[6:].strip().partition("-")
    if not first.isdigit() or (last and not last.isdigit()):
        return None
    first = int(first)
    last = int(last) if last else size - 1
    return first, min(last, size - 1)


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
        entry = {"path": self.path,
                 "cache_control": self.headers.get("Cache-Control", ""),
                 "pragma": self.headers.get("Pragma", ""),
                 "user_agent": self.headers.get("User-Agent", ""),
                 "range": self.headers.get("Range", ""),
                 "if_range": self.headers.get("If-Range", ""),
                 "peer": self.client_address[1],
                 "sent": 0}
        with LOCK:
            LOG.append(entry)
        self.entry = entry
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
        headers = []
        offset = 0
        if source and status == 200:
            etag, modified = validators(source)
            if "etag" in rule:
                etag = rule["etag"]
            if not rule.get("no_validators"):
                headers += [("ETag", etag), ("Last-Modified", modified)]
            wanted = parse_range(self.headers.get("Range"), size)
            if_range = self.headers.get("If-Range")
            if if_range and if_range not in (etag, modified):
                wanted = None  # the file changed: the whole of it
            if wanted and not rule.get("ignore_ranges"):
                first, last = wanted
                if first >= size:
                    status, headers = 416, [("Content-Range", "bytes */%d" % size)]
                    source, body, size = None, b"", 0
                else:
                    status = 206
                    first = min(first + int(rule.get("shift_range", 0)), last)
                    headers.append(("Content-Range", "bytes %d-%d/%d" % (first, last, size)))
                    offset, size = first, last - first + 1
        pad = int(rule.get("pad", 0)) if source else 0
        size += pad
        if "retry_after" in rule:
            headers.append(("Retry-After", str(rule["retry_after"])))
        if rule and self.protocol_version != "HTTP/1.0":
            # A misbehaving answer ends its connection, as it would under HTTP/1.0.
            self.close_connection = True
        self.send_response(status)
        if self.close_connection and self.protocol_version != "HTTP/1.0":
            self.send_header("Connection", "close")
        kind = mimetypes.guess_type(source or "")[0] if source else None
        if kind and kind.startswith("text/"):
            kind += "; charset=utf-8"
        self.send_header("Content-Type", kind or "application/octet-stream")
        for name, value in headers:
            self.send_header(name, value)
        if "length" in rule:
            self.send_header("Content-Length", str(int(rule["length"])))
            size = min(size, int(rule["length"]))
        elif not rule.get("no_length"):
            self.send_header("Content-Length", str(size))
        self.end_headers()
        try:
            self.send_body(rule, size, source, body, offset, pad)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def count(self, n):
        with LOCK:
            self.entry["sent"] += n

    def send_body(self, rule, size, source, body, offset=0, pad=0):
        drop = rule.get("drop_after")
        if rule.get("cut_every") is not None:
            drop = int(rule["cut_every"]) if drop is None else min(int(drop), int(rule["cut_every"]))
        stall = rule.get("stall_after")
        trickle = rule.get("trickle")
        limit = size if drop is None else min(size, int(drop))
        if source and stall is None and trickle is None and not pad:
            with open(source, "rb") as f:
                self.wfile.flush()
                sent = self.connection.sendfile(f, offset, limit) if limit else 0
                self.count(sent)
            if drop is not None:
                self.connection.shutdown(socket.SHUT_RDWR)
            return
        stream = open(source, "rb") if source else None
        if stream:
            stream.seek(offset)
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
                if len(data) < want and sent + len(data) >= size - pad:
                    data += b"#" * (want - len(data))  # the file ended: the padding
                if not data:
                    break
                self.wfile.write(data)
                sent += len(data)
                self.count(len(data))
                if trickle:
                    self.wfile.flush()
                    time.sleep(len(data) / float(trickle))
            self.wfile.flush()
            if stall is not None and not stalled and sent >= int(stall):
                time.sleep(float(rule.get("stall_seconds", 600)))  # every byte sent, then held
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
    parser.add_argument("--keep-alive", action="store_true",
                        help="HTTP/1.1: connections stay open between requests")
    parser.add_argument("--parent-fd", type=int,
                        help="a pipe whose other end the parent holds: its end ends the server")
    args = parser.parse_args()
    if args.parent_fd is not None:
        def watch(fd):
            while os.read(fd, 1):
                pass
            os._exit(0)
        threading.Thread(target=watch, args=(args.parent_fd,), daemon=True).start()
    if args.rules:
        with open(args.rules, encoding="utf-8") as f:
            RULES.update(json.load(f))
    if args.keep_alive:
        Handler.protocol_version = "HTTP/1.1"
        # The head and a short body go out at once, not held back for the client's delayed ACK.
        Handler.disable_nagle_algorithm = True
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
