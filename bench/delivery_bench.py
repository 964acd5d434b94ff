#!/usr/bin/env python3
"""Delivery by content, measured in one run on a game-like tree made here.

  bench/delivery_bench.py --build build [--work /tmp/zorv-delivery-bench] [--runs 3]

Version 1: a 160 MiB data file (half incompressible, half text), a 12 MiB executable, 24 text
tables, 30 textures of 1 MiB. Version 2: three regions of the data file rewritten, 1 MiB inserted
and 512 KiB cut; a few "functions" of the executable rebuilt (rewritten and shifted); lines of
the tables edited; three textures replaced, three added, three removed. Prints, each as a ratio:

  update   bytes on the wire for a folder of version 1 (installed by the 7z patch, no record)
           against the bytes genuinely new in version 2 (limit: 1.2x + 2 MiB), and against
           patch2.7z
  publish  the delivery data's writing time against the 7z patch's (limit 1.5x)
  memory   peak resident memory of that update against twice the largest changed file + 128 MiB
  repair   bytes on the wire after three 4 KiB spots were overwritten in the data file (size and
           times kept), against one piece (1 MiB)
  verify   zorv-update --verify of the folder against sha256sum over the same files, from the
           page cache (limit 0.3x)
  install  a fresh install over loopback against curl -o of as many bytes (limit 1.3x)
"""
import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "tests", "http_test_server.py")
MIB = 1 << 20


def text_bytes(n, seed):
    rng = random.Random(seed)
    words = [b"kiem", b"long", b"vang", b"item", b"price", b"level", b"dragon", b"sword"]
    out = bytearray()
    while len(out) < n:
        out += b",".join(rng.choice(words) + str(rng.randrange(100000)).encode() for _ in range(8))
        out += b"\n"
    return bytes(out[:n])


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def make_trees(work):
    """Both versions; answers the bytes genuinely new in version 2 and the largest changed file."""
    v1, v2 = os.path.join(work, "v1"), os.path.join(work, "v2")
    if os.path.exists(os.path.join(work, "trees.json")):
        with open(os.path.join(work, "trees.json")) as f:
            return json.load(f)
    shutil.rmtree(v1, ignore_errors=True)
    shutil.rmtree(v2, ignore_errors=True)
    rng = random.Random(1)
    new = 0
    big = rng.randbytes(80 * MIB) + text_bytes(80 * MIB, 2)
    write(os.path.join(v1, "data/world.dat"), big)
    b2 = bytearray(big)
    for at in (5 * MIB, 60 * MIB, 130 * MIB):
        b2[at:at + 256 * 1024] = rng.randbytes(256 * 1024)
        new += 256 * 1024
    b2[40 * MIB:40 * MIB] = rng.randbytes(MIB)
    new += MIB
    del b2[100 * MIB:100 * MIB + 512 * 1024]
    write(os.path.join(v2, "data/world.dat"), bytes(b2))
    exe = bytearray(rng.randbytes(6 * MIB) + text_bytes(6 * MIB, 3))
    write(os.path.join(v1, "bin/client.exe"), bytes(exe))
    for at in (1 * MIB, 3 * MIB, 8 * MIB):
        exe[at:at + 4096] = rng.randbytes(4096)
        new += 4096
    exe[2 * MIB:2 * MIB] = rng.randbytes(2048)
    new += 2048
    write(os.path.join(v2, "bin/client.exe"), bytes(exe))
    for i in range(24):
        table = text_bytes(200 * 1024, 100 + i)
        write(os.path.join(v1, "tables/t%02d.csv" % i), table)
        if i % 3 == 0:
            lines = table.split(b"\n")
            for k in range(0, len(lines), 97):
                lines[k] = b"edited," + str(k).encode()
                new += 12
            table = b"\n".join(lines)
        write(os.path.join(v2, "tables/t%02d.csv" % i), table)
    for i in range(30):
        tex = rng.randbytes(MIB)
        write(os.path.join(v1, "textures/tex%02d.dds" % i), tex)
        if i < 3:
            continue  # removed
        if i < 6:
            tex = rng.randbytes(MIB)  # replaced
            new += MIB
        write(os.path.join(v2, "textures/tex%02d.dds" % i), tex)
    for i in range(30, 33):
        write(os.path.join(v2, "textures/tex%02d.dds" % i), rng.randbytes(MIB))
        new += MIB
    info = {"new": new, "largest": len(b2)}
    with open(os.path.join(work, "trees.json"), "w") as f:
        json.dump(info, f)
    return info


def run(cmd, **kw):
    return subprocess.run(cmd, shell=True, check=True, capture_output=True, text=True, **kw)


def peak_rss_of(cmd):
    """Runs `cmd`; answers (seconds, peak resident KiB of the command itself)."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("failed: %s\n%s" % (cmd, proc.stderr.read().decode()))
    return seconds, usage.ru_maxrss


def log(base):
    return json.load(urllib.request.urlopen(base + "/__log"))


def reset(base):
    urllib.request.urlopen(urllib.request.Request(base + "/__reset", data=b"{}"))


def sent(base, part):
    return sum(r.get("sent", 0) for r in log(base) if part in r["path"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--work", default="/tmp/zorv-delivery-bench")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--keep-site", action="store_true",
                        help="use the site of an earlier run (the publish figure is not taken)")
    args = parser.parse_args()
    publish = os.path.join(args.build, "tools", "zorv-publish")
    update = os.path.join(args.build, "tools", "zorv-update")
    work = args.work
    os.makedirs(work, exist_ok=True)
    info = make_trees(work)
    v1, v2, site = (os.path.join(work, n) for n in ("v1", "v2", "site"))
    empty = os.path.join(work, "empty")
    os.makedirs(empty, exist_ok=True)
    archive_s = delivery_s = None
    if not (args.keep_site and os.path.isdir(site)):
        shutil.rmtree(site, ignore_errors=True)
        run("%s init %s" % (publish, site))
        run("%s version %s --from %s --to %s" % (publish, site, empty, v1))
        out = run("%s version %s --from %s --to %s" % (publish, site, v1, v2)).stdout
        line = [l for l in out.splitlines() if l.startswith("archive in")][0]
        archive_s = float(line.split()[2])
        delivery_s = float(line.split("delivery data in ")[1].split()[0])
        write(os.path.join(work, "item.csv"), b"id,name\n")
        run("%s server %s --name S --item-table %s --arg -s" % (publish, site,
                                                                os.path.join(work, "item.csv")))
    patch2 = os.path.getsize(os.path.join(site, "Launcher/dat/patch2.7z"))

    # HTTP/1.1 with connections kept open, as a real update server answers: both zorv-update and
    # curl -o are measured against this one server.
    server = subprocess.Popen([sys.executable, SERVER, "--root", site, "--keep-alive"],
                              stdout=subprocess.PIPE, text=True)
    try:
        port = int(server.stdout.readline().split()[1])
        base = "http://127.0.0.1:%d" % port
        common = "--base-url %s --server 1 --no-launch" % base

        # Update of a folder of version 1 installed by its 7z patch (no record of a manifest).
        player = os.path.join(work, "player")
        shutil.rmtree(player, ignore_errors=True)
        shutil.copytree(v1, player)
        write(os.path.join(player, "game.ver"), b"1")
        reset(base)
        _, rss = peak_rss_of("%s %s --dir %s" % (update, common, player))
        wire = sent(base, "/delivery/")
        limit = 1.2 * info["new"] + 2 * MIB
        print("update: %.1f MiB on the wire, genuinely new %.1f MiB: %.2fx (limit 1.2x + 2 MiB: "
              "%s); patch2.7z %.1f MiB: %.3fx of it" % (
                  wire / MIB, info["new"] / MIB, wire / info["new"],
                  "ok" if wire <= limit else "OVER", patch2 / MIB, wire / patch2))
        mem_limit = min(2 * info["largest"] / 1024 + 128 * 1024, 1 << 20)
        print("memory: peak %.0f MiB, limit %.0f MiB: %.2fx" % (rss / 1024, mem_limit / 1024,
                                                                 rss / mem_limit))
        if archive_s:
            print("publish: delivery data %.2f s, 7z patch %.2f s: %.2fx (limit 1.5x)" % (
                delivery_s, archive_s, delivery_s / archive_s))

        # Repair: three 4 KiB spots in the data file, size and times kept.
        path = os.path.join(player, "data/world.dat")
        st = os.stat(path)
        with open(path, "r+b") as f:
            for at in (7 * MIB + 5, 77 * MIB + 9, 150 * MIB + 13):
                f.seek(at)
                f.write(os.urandom(4096))
        os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns))
        reset(base)
        run("%s %s --dir %s --repair" % (update, common, player))
        wire = sent(base, "/delivery/")
        print("repair: %.2f MiB on the wire for 3 damaged spots: %.2f pieces of 1 MiB" % (
            wire / MIB, wire / MIB))

        # Verify against sha256sum over the same files, from the page cache.
        files = run("cd %s && find . -type f ! -name '.zorv-*' ! -name game.ver ! -path "
                    "'./local/*' -print0 | xargs -0 echo" % player).stdout.split()
        listing = os.path.join(work, "files.txt")
        with open(listing, "w") as f:
            f.write("\0".join(files))
        ours, theirs, ratios = [], [], []
        sha = "cd %s && xargs -0 sha256sum < %s >/dev/null" % (player, listing)
        subprocess.run(sha, shell=True, check=True)
        for _ in range(args.runs):
            a, _ = peak_rss_of("%s %s --dir %s --verify" % (update, common, player))
            b, _ = peak_rss_of(sha)
            ours.append(a)
            theirs.append(b)
            ratios.append(a / b)
        print("verify: %.2f s, sha256sum %.2f s: %.2fx (limit 0.3x)" % (
            statistics.median(ours), statistics.median(theirs), statistics.median(ratios)))

        # A fresh install against curl -o of as many bytes.
        # Each command starts with nothing of the other's left to write back: a flush inside
        # one (the version file's) must not pay for the bytes the other wrote.
        ours, theirs, ratios = [], [], []
        for _ in range(args.runs):
            fresh = os.path.join(work, "fresh")
            shutil.rmtree(fresh, ignore_errors=True)
            os.makedirs(fresh)
            reset(base)
            os.sync()
            a, _ = peak_rss_of("%s %s --dir %s" % (update, common, fresh))
            fetched = sent(base, "/")
            write(os.path.join(site, "same-size.bin"), os.urandom(fetched))
            os.sync()
            b, _ = peak_rss_of("curl -s -o %s %s/same-size.bin" % (
                os.path.join(work, "curl.out"), base))
            ours.append(a)
            theirs.append(b)
            ratios.append(a / b)
        print("install: %.1f MiB fetched in %.2f s, curl -o %.2f s: %.2fx (limit 1.3x)" % (
            fetched / MIB, statistics.median(ours), statistics.median(theirs),
            statistics.median(ratios)))
    finally:
        server.kill()


if __name__ == "__main__":
    main()
