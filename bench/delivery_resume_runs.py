#!/usr/bin/env python3
"""Runs and requests a delivery takes to recover, through zorv-update and the test server.

A site of two versions (a 6 MiB file whose middle 3 MiB change: its delta is about 3 MiB) and
three ways a folder gets stuck or slow:
  kept      a download in .zorv-downloads/ that holds every piece (a run killed after the last
            piece): runs until one succeeds, and the requests for the object in each
  padded    a run whose answer for the object is 5000 bytes too long, then runs against the
            sound server until one succeeds
  cut       a delta on a line that cuts every answer after a twelfth of the delta: the one run,
            its requests for the delta, the bytes sent against the delta's size, its time
Each run is `zorv-update --no-launch` (real back-off waits). At most RUNS runs (3) a case.

    bench/delivery_resume_runs.py BUILD [--update PROGRAM]   (PROGRAM: another zorv-update)
"""
import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
MIB = 1 << 20
RUNS = 3


def post(base, path, body):
    request = urllib.request.Request(base + path, data=json.dumps(body).encode(), method="POST")
    urllib.request.urlopen(request).read()


def log(base):
    return json.loads(urllib.request.urlopen(base + "/__log").read())


def tree(root, files):
    for rel, data in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--update", help="the zorv-update to measure (default: the build's)")
    args = parser.parse_args()
    publish = os.path.join(args.build, "tools", "zorv-publish")
    update = args.update or os.path.join(args.build, "tools", "zorv-update")
    work = tempfile.mkdtemp(prefix="zorv-resume-runs-")
    rng = random.Random(7)
    big = rng.randbytes(6 * MIB + 777)
    changed = big[:MIB + 10] + rng.randbytes(3 * MIB) + big[4 * MIB + 10:]
    tree(os.path.join(work, "v1"), {"data/big.dat": big, "data/note.txt": b"one\n"})
    tree(os.path.join(work, "v2"), {"data/big.dat": changed, "data/note.txt": b"two\n"})
    os.makedirs(os.path.join(work, "empty"))
    with open(os.path.join(work, "item.csv"), "w") as f:
        f.write("1,item\n")
    site = os.path.join(work, "site")
    for command in (["init", site],
                    ["version", site, "--from", os.path.join(work, "empty"), "--to",
                     os.path.join(work, "v1")],
                    ["version", site, "--from", os.path.join(work, "v1"), "--to",
                     os.path.join(work, "v2")],
                    ["server", site, "--name", "S", "--item-table",
                     os.path.join(work, "item.csv"), "--arg", "-s"]):
        subprocess.run([publish] + command, check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(site, "Launcher/delivery/manifest-2"), encoding="utf-8") as f:
        manifest = f.read().splitlines()
    at = next(i for i, line in enumerate(manifest) if line.endswith(" data/big.dat"))
    big_hash = manifest[at].split()[3]
    packed = 0
    delta_size = 0
    for line in manifest[at + 1:]:
        if line.startswith("p "):
            packed += int(line.split()[2])
        elif line.startswith("x "):
            delta_size = int(line.split()[2])
        else:
            break
    obj = "/Launcher/delivery/objects/%s/%s" % (big_hash[:2], big_hash)
    delta_prefix = "/Launcher/delivery/deltas/%s/" % big_hash[:2]

    server = subprocess.Popen([sys.executable, os.path.join(HERE, "../tests/http_test_server.py"),
                               "--root", site], stdout=subprocess.PIPE, text=True)
    try:
        base = "http://127.0.0.1:%s" % server.stdout.readline().split()[1]

        def run(game):
            start = time.monotonic()
            status = subprocess.run([update, "--base-url", base, "--dir", game, "--server", "1",
                                     "--no-launch"], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL).returncode
            return status, time.monotonic() - start

        def fresh(version):
            game = os.path.join(work, "game")
            shutil.rmtree(game, ignore_errors=True)
            if version:
                shutil.copytree(os.path.join(work, "v1"), game)
                with open(os.path.join(game, "game.ver"), "w") as f:
                    f.write("1")
            else:
                os.makedirs(game)
            return game

        def until_done(game, label):
            for n in range(1, RUNS + 1):
                post(base, "/__reset", {})
                status, took = run(game)
                asked = [r["range"] or "whole" for r in log(base) if r["path"] == obj]
                print("  %s run %d: exit %d, object requests %d %s" % (label, n, status,
                                                                       len(asked), asked))
                if status == 0:
                    return
            print("  %s: still failing after %d runs" % (label, RUNS))

        print("kept: a download holding every piece")
        game = fresh(False)
        os.makedirs(os.path.join(game, ".zorv-downloads"))
        with open(os.path.join(game, ".zorv-downloads", "file-" + big_hash), "wb") as f:
            f.write(changed)
        until_done(game, "kept")

        print("padded: one answer 5000 bytes longer than the object")
        game = fresh(False)
        post(base, "/__reset", {})
        post(base, "/__rules", {obj: {"pad": 5000, "stall_after": packed, "stall_seconds": 0.3,
                                      "times": 1}})
        status, _ = run(game)
        print("  padded run: exit %d, object requests %d" %
              (status, sum(1 for r in log(base) if r["path"] == obj)))
        until_done(game, "after")

        print("cut: every answer for the delta cut after %d of its %d bytes" %
              (delta_size // 12, delta_size))
        game = fresh(True)
        post(base, "/__reset", {})
        post(base, "/__rules", {delta_prefix + "*": {"cut_every": delta_size // 12}})
        status, took = run(game)
        deltas = [r for r in log(base) if r["path"].startswith(delta_prefix)]
        print("  exit %d in %.1f s: delta requests %d (%d from byte 0), bytes sent %d for %d" %
              (status, took, len(deltas), sum(1 for r in deltas if not r["range"]),
               sum(r["sent"] for r in deltas), delta_size))
    finally:
        server.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
