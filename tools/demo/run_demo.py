#!/usr/bin/env python3
"""The built-in demo: a local update server on 127.0.0.1 with real lists and 7z patches, a demo
game folder, and the launcher started in it.

  tools/demo/run_demo.py --build build [--headless] [--prepare-only] [--port 8717]

The update server serves tools/demo/site (two web pages) plus what this script makes under
demo-run/site: the three lists and the patch archives. The game folder is demo-run/game, made
anew each time: no game.ver, a damaged bin/engine.dll, and an item table that matches the
second server. Its client.exe stand-in shows what it was started with.
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
SERVER = os.path.join(ROOT, "tests", "http_test_server.py")

ITEM_TABLES = {
    1: "id,name,price\n1,Kiếm Rồng,1200\n2,Giáp Thiêng,900\n",
    2: "id,name,price\n1,Kiếm Phượng,1100\n2,Lông Vũ Lửa,700\n",
    3: "id,name,price\n1,Sừng Kỳ Lân,1500\n2,Khiên Ngọc,800\n",
}
SERVERS = [(1, "Rồng Thiêng", "-server 1 -port 7001"),
           (2, "Phượng Hoàng", "-server 2 -port 7002"),
           (3, "Kỳ Lân", "-server 3 -port 7003")]
ENGINE_DLL = b"ZORV ENGINE 3.0\n" * 4096

CLIENT = """#!/bin/sh
# Stand-in for the game client: shows what the launcher started it with.
cd "$(dirname "$0")"
{
  echo "client.exe started in $(pwd)"
  echo "arguments: $*"
  i=1; for a in "$@"; do echo "  argument $i: $a"; i=$((i+1)); done
  echo "game.ver: $(cat game.ver 2>/dev/null)"
} > client-started.txt
cat client-started.txt
if [ -n "$DISPLAY" ] && command -v xmessage >/dev/null 2>&1; then
  xmessage -center -timeout 20 -file client-started.txt >/dev/null 2>&1 &
fi
"""


def crc_text(data):
    return "%08X" % (zlib.crc32(data) & 0xFFFFFFFF)


def make_archive(dat, name, files):
    """A 7z archive made by 7-Zip holding files (relative name -> bytes)."""
    src = os.path.join(dat, ".src-" + name)
    shutil.rmtree(src, ignore_errors=True)
    for rel, data in files.items():
        path = os.path.join(src, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    archive = os.path.join(dat, name)
    if os.path.exists(archive):
        os.remove(archive)
    top = sorted({rel.split("/")[0] for rel in files})
    subprocess.run(["7zz", "a", "-bso0", "-bsp0", archive] + top, cwd=src, check=True)
    shutil.rmtree(src)


def make_site(run):
    site = os.path.join(run, "site")
    shutil.rmtree(site, ignore_errors=True)
    shutil.copytree(os.path.join(HERE, "site"), site)
    dat = os.path.join(site, "Launcher", "dat")
    os.makedirs(dat)
    for v in (1, 2, 3):
        # Some size to each patch, so the progress line has something to show.
        blob = os.urandom(3_000_000 + v * 500_000)
        make_archive(dat, "patch%d.7z" % v, {
            "data/patch%d.txt" % v: ("Bản cập nhật %d\n" % v).encode(),
            "data/textures/pack%d.dds" % v: blob,
        })
    make_archive(dat, "engine.7z", {"bin/engine.dll": ENGINE_DLL})
    for n, table in ITEM_TABLES.items():
        make_archive(dat, "item_s%d.7z" % n,
                     {"local/common/table/item_1.csv": table.encode()})
    servers = "".join('"%s" "%s" "%s" "item_s%d.7z"\r\n'
                      % (name, crc_text(ITEM_TABLES[n].encode()), arg, n)
                      for n, name, arg in SERVERS)
    with open(os.path.join(site, "Launcher", "svl.evp"), "wb") as f:
        f.write(b"\xef\xbb\xbf" + servers.encode("utf-8"))
    with open(os.path.join(site, "Launcher", "ipl.evp"), "wb") as f:
        f.write(('"bin/engine.dll" "%s" "engine.7z"\r\n' % crc_text(ENGINE_DLL)).encode())
    with open(os.path.join(site, "Launcher", "vsl.evp"), "wb") as f:
        f.write(b'"patch1.7z"\r\n"patch2.7z"\r\n"patch3.7z"\r\n')
    # A patch comes in at a few MB a second, so the progress can be watched.
    with open(os.path.join(run, "rules.json"), "w") as f:
        json.dump({"/Launcher/dat/patch*": {"trickle": 2_500_000}}, f)
    return site


def make_game(run):
    game = os.path.join(run, "game")
    shutil.rmtree(game, ignore_errors=True)
    os.makedirs(os.path.join(game, "bin"))
    os.makedirs(os.path.join(game, "local", "common", "table"))
    with open(os.path.join(game, "bin", "engine.dll"), "wb") as f:
        f.write(b"damaged")
    with open(os.path.join(game, "local", "common", "table", "item_1.csv"), "wb") as f:
        f.write(ITEM_TABLES[2].encode())
    client = os.path.join(game, "client.exe")
    with open(client, "w") as f:
        f.write(CLIENT)
    os.chmod(client, 0o755)
    return game


def start_server(run, site, port):
    proc = subprocess.Popen([sys.executable, SERVER, "--root", site, "--port", str(port),
                             "--rules", os.path.join(run, "rules.json")],
                            stdout=subprocess.PIPE, text=True)
    line = proc.stdout.readline()
    if not line.startswith("PORT"):
        proc.wait()
        sys.exit("demo: cannot serve on 127.0.0.1:%d (is the port in use?)" % port)
    return proc


def main():
    # Stopped from outside (a test's clean-up): still take the server down with us.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--port", type=int, default=8717)
    parser.add_argument("--run-dir", default=os.path.join(ROOT, "demo-run"))
    parser.add_argument("--headless", action="store_true", help="use zorv-update, no window")
    parser.add_argument("--prepare-only", action="store_true",
                        help="make the site and game folder, serve them, start nothing")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    run = os.path.abspath(args.run_dir)
    os.makedirs(run, exist_ok=True)
    site = make_site(run)
    game = make_game(run)
    server = start_server(run, site, args.port)
    print("demo: update server and web site on http://127.0.0.1:%d, game folder %s"
          % (args.port, game), flush=True)
    try:
        if args.prepare_only:
            print("demo: serving until Ctrl-C", flush=True)
            signal.pause()
            return 0
        launcher = os.path.join(build, "launcher", "zorv-launcher")
        updater = os.path.join(build, "tools", "zorv-update")
        display = os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY")
        if not args.headless and os.path.exists(launcher) and display:
            env = dict(os.environ)
            if os.geteuid() == 0:
                # Qt WebEngine's sandbox does not run as root; only this demo turns it off.
                env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
                print("demo: running as root, so the web views run without their sandbox "
                      "(QTWEBENGINE_DISABLE_SANDBOX=1)", flush=True)
            code = subprocess.call([launcher], cwd=game, env=env)
            print("demo: the launcher ended with exit code %d (1 = it started the client)" % code)
        else:
            if not args.headless:
                print("demo: no display here, so the launcher window cannot open.\n"
                      "      Run this command from a desktop session, or under a virtual one:\n"
                      "        xvfb-run -a -s '-screen 0 1600x900x24' sh scripts/demo.sh\n"
                      "      The same update runs without a window through zorv-update:",
                      flush=True)
            code = subprocess.call([updater, "--base-url", "http://127.0.0.1:%d" % args.port,
                                    "--dir", game])
            print("demo: zorv-update ended with exit code %d" % code)
        return 0
    finally:
        server.kill()


if __name__ == "__main__":
    sys.exit(main())
