#!/usr/bin/env python3
"""The Linux side of the engine's tests under Wine.

A test program running under Wine cannot start Python or 7-Zip of this machine itself. This
small server on 127.0.0.1 does it for it: it starts the test server scripts (each on a port of
its own, as they are started on Linux) and runs shell commands (7zz), with the program's Windows
paths (Z:\\... for this machine's /, C:\\... inside the Wine prefix) turned into this machine's.

Usage: linux_side.py --wineprefix DIR
Prints "PORT <n>" on its first line once it listens.

    POST /start {"script": PATH, "args": [...]}  -> {"id": N, "port": P}
    POST /stop  {"id": N}                         -> {}
    POST /run   {"command": TEXT}                 -> {"status": S}
"""
import argparse
import http.server
import json
import os
import re
import subprocess
import sys
import threading

PREFIX = ""
SERVERS = {}
LIFELINE = os.pipe()  # the read end goes to every server; the write end closes when this ends
LOCK = threading.Lock()
DRIVE_PATH = re.compile(r"^([A-Za-z]):([\\/].*)$", re.S)


def unix_path(text):
    """A Windows path of the program as this machine names it; any other text as it is."""
    m = DRIVE_PATH.match(text)
    if not m:
        return text
    drive, rest = m.group(1).lower(), m.group(2).replace("\\", "/")
    if drive == "z":
        return rest
    return os.path.join(PREFIX, "dosdevices", drive + ":") + rest


def unix_command(command):
    """The command with its quoted Windows paths ('Z:\\x y') turned into this machine's."""
    return re.sub(r"'([A-Za-z]:[\\/][^']*)'", lambda m: "'" + unix_path(m.group(1)) + "'",
                  command)


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, value):
        body = json.dumps(value).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        request = json.loads(self.rfile.read(int(self.headers["Content-Length"])) or b"{}")
        if self.path == "/start":
            args = [unix_path(a) for a in request.get("args", [])]
            # Each server ends with this one, however it ends: it watches LIFELINE.
            process = subprocess.Popen(
                [sys.executable, request["script"], *args, "--parent-fd", str(LIFELINE[0])],
                stdout=subprocess.PIPE, text=True, pass_fds=(LIFELINE[0],))
            line = process.stdout.readline().split()
            with LOCK:
                SERVERS[process.pid] = process
            self.answer({"id": process.pid, "port": int(line[1]) if len(line) == 2 else 0})
        elif self.path == "/stop":
            with LOCK:
                process = SERVERS.pop(request.get("id"), None)
            if process:
                process.kill()
                process.wait()
            self.answer({})
        elif self.path == "/run":
            done = subprocess.run(["sh", "-c", unix_command(request["command"])])
            self.answer({"status": done.returncode if done.returncode >= 0 else 128})
        else:
            self.send_error(404)


def main():
    global PREFIX
    parser = argparse.ArgumentParser()
    parser.add_argument("--wineprefix", required=True)
    PREFIX = parser.parse_args().wineprefix
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print("PORT", server.server_address[1], flush=True)
    try:
        server.serve_forever()
    finally:
        for process in SERVERS.values():
            process.kill()


if __name__ == "__main__":
    main()
