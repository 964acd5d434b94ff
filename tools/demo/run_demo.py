#!/usr/bin/env python3
"""The built-in demo: a local update server on 127.0.0.1 with real lists and 7z patches, a demo
game folder, and the launcher started in it.

  tools/demo/run_demo.py --build build [--headless] [--prepare-only] [--port 8717]

The update server serves tools/demo/site (two web pages) plus what this script makes under
demo-run/site with zorv-publish: the three lists and the patch archives. The game folder is demo-run/game, made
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


def write_tree(root, files):
    """Writes files (relative name -> bytes) under root."""
    for rel, data in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def make_site(run, build):
    """The update site, made by zorv-publish as a publisher would: three versions of a game
    folder, one file check and three servers with their item tables."""
    publish = os.path.join(build, "tools", "zorv-publish")
    if not os.path.exists(publish):
        sys.exit("demo: %s is missing; build the project first" % publish)

    def tool(*args):
        subprocess.run([publish] + list(args), check=True, stdout=subprocess.DEVNULL)

    site = os.path.join(run, "site")
    shutil.rmtree(site, ignore_errors=True)
    shutil.copytree(os.path.join(HERE, "site"), site)
    src = os.path.join(run, "publish-src")
    shutil.rmtree(src, ignore_errors=True)
    tool("init", site)
    # The game as published: version v holds the files of every patch up to v.
    previous = os.path.join(src, "v0")
    os.makedirs(previous)
    for v in (1, 2, 3):
        current = os.path.join(src, "v%d" % v)
        shutil.copytree(previous, current)
        # Some size to each patch, so the progress line has something to show.
        write_tree(current, {
            "data/patch%d.txt" % v: ("Bản cập nhật %d\n" % v).encode(),
            "data/textures/pack%d.dds" % v: os.urandom(3_000_000 + v * 500_000),
        })
        tool("version", site, "--from", previous, "--to", current)
        previous = current
    checked = os.path.join(src, "checked")
    write_tree(checked, {"bin/engine.dll": ENGINE_DLL})
    tool("check", site, "--game", checked, "bin/engine.dll")
    for n, name, arg in SERVERS:
        table = os.path.join(src, "item_s%d.csv" % n)
        write_tree(src, {"item_s%d.csv" % n: ITEM_TABLES[n].encode()})
        tool("server", site, "--name", name, "--item-table", table, "--arg", arg)
    shutil.rmtree(src)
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
    site = make_site(run, build)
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
