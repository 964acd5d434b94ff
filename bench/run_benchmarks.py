#!/usr/bin/env python3
"""Times the engine's whole commands against the tools a user would pick instead.

Each pair runs alternately (A B A B ...) and the ratio A/B is taken pair by pair, so drifts of
the machine's speed cancel out; the medians are printed.

  bench/run_benchmarks.py --build build [--work /tmp/zorv-bench] [--runs 5]
                          [checksum download resilient extract cancel publish signature install
                           limit] [--limit-seconds 12]
                          [--publish-mib 1024]

publish (only when named; heavy): `zorv-publish version` on a game change of --publish-mib MiB
(half incompressible, half text tables) against `7zz a` with 7-Zip's defaults (wall time and
archive size), then `zorv-publish verify` on that site against `7zz t` on its archive.

install (only when named; heavy): `zorv-update` bringing an empty game folder to version 1
from a site on the loopback server, against `curl -s -o` then `7zz x` of the same archive, with
1 and 2 decoding threads (7zz with -mmt=1 and with its default), on two archives: the 512 MiB
single-file patch made by `7zz a -mx=1` (half random, half 4-bit noise) and the archive that
`zorv-publish version` makes of a ~500 MiB game-like tree. Also prints our peak resident memory.

limit (only when named): the download speed limit, with two transfers at once under one limit
(an archive download and a ranged read of the same 1 GiB file) for --limit-seconds each, at
500K, 4M and 32M: the total's average against the limit, the spread of its whole seconds, and
the readings of the archive download's progress-line speed after its first window.

resilient: the 1 GiB download from a server that cuts the connection every 100 MiB (the engine
resumes each time) against an uncut `curl -s -o`: the wall-time ratio and the ratio of body bytes
the server sent to the file's size.
"""
import argparse
import json
import os
import urllib.request
import random
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "tests", "http_test_server.py")
GIB = 1 << 30


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def pair(name, ours, theirs, runs, before=None):
    timed(ours)  # warm-up of both
    timed(theirs)
    a, b, ratios = [], [], []
    for _ in range(runs):
        if before:
            before()
        x = timed(ours)
        if before:
            before()
        y = timed(theirs)
        a.append(x)
        b.append(y)
        ratios.append(x / y)
    print("%-10s ours median %.3f s  theirs median %.3f s  ratio median %.3f (min %.3f, max %.3f)"
          % (name, statistics.median(a), statistics.median(b), statistics.median(ratios),
             min(ratios), max(ratios)), flush=True)


def control(base, path, body=None):
    request = urllib.request.Request(base + path, data=body.encode() if body is not None else None)
    with urllib.request.build_opener(urllib.request.ProxyHandler({})).open(request) as answer:
        return answer.read()


def resilient(bench, base, work, runs):
    """Ours through a server that cuts every 100 MiB, curl uncut; alternately, pair by pair."""
    cut = os.path.join(work, "cut.bin")
    if not os.path.lexists(cut):
        os.symlink("big.bin", cut)
    out = os.path.join(work, "dl.bin")
    rule = json.dumps({"/cut.bin": {"cut_every": 100 << 20}})
    ours = "%s download %s/cut.bin %s" % (bench, base, out)
    theirs = "curl -s -o %s %s/big.bin" % (out, base)

    def run_ours():
        control(base, "/__reset", "{}")
        control(base, "/__rules", rule)
        seconds = timed(ours)
        log = json.loads(control(base, "/__log"))
        sent = sum(e["sent"] for e in log if e["path"] == "/cut.bin")
        return seconds, sent, sum(1 for e in log if e["path"] == "/cut.bin")

    run_ours()
    timed(theirs)
    walls, fetched, times_a, times_b, requests = [], [], [], [], 0
    for _ in range(runs):
        a, sent, requests = run_ours()
        b = timed(theirs)
        size = os.path.getsize(out)
        times_a.append(a)
        times_b.append(b)
        walls.append(a / b)
        fetched.append(sent / size)
    print("resilient  ours median %.3f s (%d requests)  curl uncut median %.3f s  wall ratio "
          "median %.3f (min %.3f, max %.3f)  bytes-fetched ratio median %.4f (max %.4f)"
          % (statistics.median(times_a), requests, statistics.median(times_b),
             statistics.median(walls), min(walls), max(walls), statistics.median(fetched),
             max(fetched)), flush=True)


def make_file(path, size):
    if os.path.exists(path) and os.path.getsize(path) == size:
        return
    block = os.urandom(1 << 20)
    with open(path, "wb") as f:
        for _ in range(size >> 20):
            f.write(block)


def make_tree_archive(work):
    """A ~300 MB LZMA2 archive (7-Zip's default settings, as publishers make patches) of a
    game-like tree: compressed textures and text tables. Making it takes a few minutes."""
    archive = os.path.join(work, "tree.7z")
    if os.path.exists(archive):
        return archive
    tree = os.path.join(work, "tree")
    shutil.rmtree(tree, ignore_errors=True)
    rng = random.Random(5)
    words = [("word%d" % i).encode() for i in range(500)]
    for d in range(12):
        folder = os.path.join(tree, "data", "pack%02d" % d)
        os.makedirs(folder)
        for f in range(20):
            with open(os.path.join(folder, "tex%02d.dds" % f), "wb") as out:
                out.write(os.urandom(1_000_000 + rng.randrange(400_000)))
            with open(os.path.join(folder, "table%02d.csv" % f), "wb") as out:
                out.write(b"\n".join(b",".join(rng.choice(words) for _ in range(12))
                                     for _ in range(4000)))
    subprocess.run(["7zz", "a", "-bso0", "-bsp0", archive, "data"], cwd=tree, check=True)
    return archive


def make_game_change(root, total):
    """Two versions of a game folder: `new` adds `total` bytes to `old`, half incompressible
    (textures), half text tables, in files of about 8 MiB."""
    old, new = os.path.join(root, "old"), os.path.join(root, "new")
    stamp = os.path.join(root, "made-%d" % total)
    if os.path.exists(stamp):
        return old, new
    shutil.rmtree(root, ignore_errors=True)
    for tree in (old, new):
        os.makedirs(os.path.join(tree, "bin"))
        with open(os.path.join(tree, "bin", "readme.txt"), "w") as f:
            f.write("unchanged\n")
    rng = random.Random(11)
    words = [("item%d" % i).encode() for i in range(2000)]
    size, n = 0, 0
    while size < total:
        folder = os.path.join(new, "data", "pack%02d" % (n // 16))
        os.makedirs(folder, exist_ok=True)
        if n % 2 == 0:
            data = os.urandom(8 << 20)
            name = "tex%03d.dds" % n
        else:
            lines = []
            length = 0
            while length < 8 << 20:
                line = b",".join([str(rng.randrange(100000)).encode()] +
                                 [rng.choice(words) for _ in range(8)])
                lines.append(line)
                length += len(line) + 1
            data = b"\n".join(lines)
            name = "table%03d.csv" % n
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        size += len(data)
        n += 1
    open(stamp, "w").close()
    return old, new


def publish(build, work, runs, mib):
    """zorv-publish version against `7zz a` with 7-Zip's defaults on the same change, and
    zorv-publish verify against `7zz t` on the archive it made. No warm-up pair: each run takes
    minutes; the first pass reads the files into the page cache for both."""
    tool = os.path.abspath(os.path.join(build, "tools", "zorv-publish"))
    root = os.path.join(work, "publish")
    old, new = make_game_change(os.path.join(root, "trees"), mib << 20)
    site = os.path.join(root, "site")
    theirs_archive = os.path.join(root, "7zz-defaults.7z")
    ours_archive = os.path.join(site, "Launcher", "dat", "bench.7z")
    subprocess.run("cat %s/*/*/* > /dev/null" % new, shell=True, check=True)

    def fresh():
        shutil.rmtree(site, ignore_errors=True)
        if os.path.exists(theirs_archive):
            os.remove(theirs_archive)
        subprocess.run([tool, "init", site], check=True, stdout=subprocess.DEVNULL)

    ours = "%s version %s --from %s --to %s --archive bench.7z" % (tool, site, old, new)
    theirs = "cd %s && 7zz a -bso0 -bsp0 %s ." % (new, theirs_archive)
    a, b, wall, size = [], [], [], []
    for _ in range(runs):
        fresh()
        a.append(timed(ours))
        b.append(timed(theirs))
        wall.append(a[-1] / b[-1])
        size.append(os.path.getsize(ours_archive) / os.path.getsize(theirs_archive))
    print("publish    %d MiB change: ours median %.1f s  7zz a median %.1f s  wall ratio median "
          "%.3f (min %.3f, max %.3f)  size ratio %.4f (%d vs %d bytes)"
          % (mib, statistics.median(a), statistics.median(b), statistics.median(wall),
             min(wall), max(wall), statistics.median(size), os.path.getsize(ours_archive),
             os.path.getsize(theirs_archive)), flush=True)
    pair("verify", "%s verify %s" % (tool, site),
         "7zz t -bso0 -bsp0 %s" % ours_archive, runs)


def signature(bench, base, big, work, runs):
    """The same download with a publisher signature checked (hashed on the way) and without:
    over bare loopback, where the download takes a core and the server much of the other, and
    at a wire speed of 200 MB/s (1.6 Gbit/s, faster than nearly any player's line)."""
    sig_bench = os.path.join(os.path.dirname(bench), "zorv-sig-bench")
    key = subprocess.run([sig_bench, "sign", big, "big.bin", os.path.join(work, "bench.key")],
                         check=True, capture_output=True, text=True).stdout.strip()
    out = os.path.join(work, "dl-signed.bin")
    pair("signature", "%s download %s/big.bin %s %s big.bin" % (sig_bench, base, out, key),
         "%s download %s/big.bin %s" % (sig_bench, base, out), runs)
    for name in ("wire.bin", "wire.bin.sig"):
        if not os.path.lexists(os.path.join(work, name)):
            os.symlink(name.replace("wire", "big"), os.path.join(work, name))
    control(base, "/__rules", json.dumps({"/wire.bin": {"trickle": 200_000_000}}))
    pair("sig-wire", "%s download %s/wire.bin %s %s big.bin" % (sig_bench, base, out, key),
         "%s download %s/wire.bin %s" % (sig_bench, base, out), runs)
    control(base, "/__reset", "{}")


def serve(root):
    server = subprocess.Popen([sys.executable, SERVER, "--root", root], stdout=subprocess.PIPE,
                              text=True)
    port = int(server.stdout.readline().split()[1])
    return server, "http://127.0.0.1:%d" % port


def make_install_site(build, work, case):
    """A site whose version 1 is the case's archive, with one server (a small item table)."""
    import sevenzip_bench
    tool = os.path.abspath(os.path.join(build, "tools", "zorv-publish"))
    site = os.path.join(work, "site-" + case)
    if os.path.exists(os.path.join(site, "made")):
        return site
    shutil.rmtree(site, ignore_errors=True)
    subprocess.run([tool, "init", site], check=True, stdout=subprocess.DEVNULL)
    if case == "patch":
        archive = sevenzip_bench.make_patch(work)
        os.link(archive, os.path.join(site, "Launcher", "dat", "install.7z"))
        with open(os.path.join(site, "Launcher", "vsl.evp"), "wb") as f:
            f.write(b'"install.7z"\r\n')
    else:
        tree = sevenzip_bench.make_tree_source(work)
        empty = os.path.join(work, "empty")
        os.makedirs(empty, exist_ok=True)
        subprocess.run([tool, "version", site, "--from", empty, "--to", tree, "--archive",
                        "install.7z"], check=True, stdout=subprocess.DEVNULL)
    table = os.path.join(work, "item.txt")
    with open(table, "w") as f:
        f.write("item table\n")
    subprocess.run([tool, "server", site, "--name", "S1", "--item-table", table, "--arg", "s1"],
                   check=True, stdout=subprocess.DEVNULL)
    open(os.path.join(site, "made"), "w").close()
    return site


def install(build, work, runs):
    """Download and install, ours against curl then 7zz x; the first pair warms the caches."""
    update = os.path.abspath(os.path.join(build, "tools", "zorv-update"))
    ours_dir, theirs_dir = os.path.join(work, "game-ours"), os.path.join(work, "game-7zz")
    download = os.path.join(work, "install-curl.7z")
    memory = os.path.join(work, "install-rss")
    for case in ("patch", "tree"):
        site = make_install_site(build, work, case)
        server, base = serve(site)
        try:
            for threads in (1, 2):
                ours = ("ZORV_DECODE_THREADS=%d /usr/bin/time -f %%M -o %s %s --base-url %s "
                        "--dir %s --no-launch --server 1" % (threads, memory, update, base,
                                                             ours_dir))
                theirs = "curl -s -o %s %s/Launcher/dat/install.7z && 7zz x -bso0 -bsp0 -y%s %s -o%s" % (
                    download, base, " -mmt=1" if threads == 1 else "", download, theirs_dir)
                a, b, ratios, rss = [], [], [], []
                for i in range(runs + 1):
                    for d in (ours_dir, theirs_dir):
                        shutil.rmtree(d, ignore_errors=True)
                    os.makedirs(ours_dir)
                    x = timed(ours)
                    rss.append(int(open(memory).read().split()[-1]) >> 10)
                    if os.path.exists(download):
                        os.remove(download)
                    y = timed(theirs)
                    if i == 0:
                        continue
                    a.append(x)
                    b.append(y)
                    ratios.append(x / y)
                print("install %-5s threads %d: ours median %.3f s, curl+7zz x median %.3f s, "
                      "ratio median %.3f (min %.3f, max %.3f), ours peak resident %d MiB"
                      % (case, threads, statistics.median(a), statistics.median(b),
                         statistics.median(ratios), min(ratios), max(ratios), max(rss)),
                      flush=True)
                print("        ours:   %s\n        theirs: %s" % (ours, theirs), flush=True)
        finally:
            server.kill()
            for d in (ours_dir, theirs_dir):
                shutil.rmtree(d, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--work", default="/tmp/zorv-bench")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--publish-mib", type=int, default=1024,
                        help="size of the game change for the publish case")
    parser.add_argument("--limit-seconds", type=float, default=12,
                        help="how long each speed limit of the limit case runs")
    parser.add_argument("which", nargs="*",
                        default=["checksum", "download", "resilient", "extract", "cancel"])
    args = parser.parse_args()
    bench = os.path.abspath(os.path.join(args.build, "bench", "zorv-bench"))
    os.makedirs(args.work, exist_ok=True)
    big = os.path.join(args.work, "big.bin")
    make_file(big, GIB)

    if "checksum" in args.which:
        pair("checksum", "%s %s" % (os.path.join(os.path.dirname(bench), "zorv-crc"), big), "cat %s > /dev/null" % big, args.runs)

    server = None
    if {"download", "cancel", "resilient", "signature", "limit"} & set(args.which):
        server = subprocess.Popen([sys.executable, SERVER, "--root", args.work],
                                  stdout=subprocess.PIPE, text=True)
        port = int(server.stdout.readline().split()[1])
        base = "http://127.0.0.1:%d" % port
    try:
        if "download" in args.which:
            out = os.path.join(args.work, "dl.bin")
            pair("download", "%s download %s/big.bin %s" % (bench, base, out),
                 "curl -s -o %s %s/big.bin" % (out, base), args.runs)
        if "resilient" in args.which:
            resilient(bench, base, args.work, args.runs)
        if "signature" in args.which:
            signature(bench, base, big, args.work, args.runs)
        if "limit" in args.which:
            for rate in ("500K", "4M", "32M"):
                subprocess.run([bench, "limit", rate, str(args.limit_seconds),
                                base + "/big.bin", args.work, "2"], check=True)
        if "cancel" in args.which:
            make_file(os.path.join(args.work, "stall.bin"), 8 << 20)
            subprocess.run(["curl", "-s", "-d", '{"/stall.bin": {"stall_after": 65536}}',
                            base + "/__rules"], check=True)
            subprocess.run([bench, "cancel", base + "/stall.bin",
                            os.path.join(args.work, "stall.out"), "20"], check=True)
    finally:
        if server:
            server.kill()

    if "publish" in args.which:
        publish(args.build, args.work, args.runs, args.publish_mib)

    if "install" in args.which:
        install(args.build, args.work, args.runs)

    if "extract" in args.which:
        archive = make_tree_archive(args.work)
        ours_dir = os.path.join(args.work, "out-ours")
        theirs_dir = os.path.join(args.work, "out-7zz")

        def clean():
            for d in (ours_dir, theirs_dir):
                shutil.rmtree(d, ignore_errors=True)
                os.makedirs(d)
        clean()
        pair("extract", "%s extract %s %s" % (bench, archive, ours_dir),
             "7zz x -y -bso0 -bsp0 -o%s %s" % (theirs_dir, archive), args.runs, before=clean)


if __name__ == "__main__":
    main()
