#!/usr/bin/env python3
"""Updates, verify and the plan at the scale of real games, measured in one run.

  bench/scale_bench.py --build build [--work /tmp/zorv-scale-bench] [--sizes 1,6] [--files 100000]

Games made here, each published as version 1 and version 2 (one 3-byte file changed): one of
--sizes GiB each (files of 256 MiB and 200 small ones, incompressible) and one of --files small
files (4-64 KiB, in folders of 100). The player's folder is version 1 as the 7z patches leave it
(no record); a first verify reads and records it, then with the page cache dropped (cold, where
the machine allows it: root and /proc/sys/vm/drop_caches) and from the page cache (warm):

  update   zorv-update from version 1 to 2 (the one small file): seconds and peak memory, and
           the ratio of the largest game's to the smallest's (limit 1.5x)
  verify   zorv-update --verify against cat of the same files (the disk's own speed; limit 1.2x
           cold) and against sha256sum (warm)
  plan     the manifest of version 2 parsed, and the plan of that update, cold (zorv-bench
           plan; for the game of many files: limits 0.5 s and 1 s, 200 MiB)

Each game is removed once measured: a 6 GiB game takes about 18 GiB of disk while it is there.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "tests", "http_test_server.py")
MIB = 1 << 20
GIB = 1 << 30


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def make_sized(root, gib, rng):
    left = gib * GIB
    for i in range(200):
        n = rng.randrange(4096, 65536)
        write(os.path.join(root, "data/small/s%03d.bin" % i), rng.randbytes(n))
        left -= n
    i = 0
    while left > 0:
        n = min(256 * MIB, left)
        path = os.path.join(root, "data/big/b%03d.pak" % i)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            for at in range(0, n, 16 * MIB):
                f.write(rng.randbytes(min(16 * MIB, n - at)))
        left -= n
        i += 1


def make_many(root, count, rng):
    for i in range(count):
        write(os.path.join(root, "data/f%04d/%05d.dat" % (i // 100, i)),
              rng.randbytes(rng.randrange(4096, 65537)))


def run(cmd):
    return subprocess.run(cmd, shell=True, check=True, capture_output=True, text=True).stdout


def measured(cmd):
    """Runs `cmd`; answers (seconds, peak resident MiB of the command itself)."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("failed: %s\n%s" % (cmd, proc.stderr.read().decode()))
    return seconds, usage.ru_maxrss / 1024


def can_drop_caches():
    try:
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3")
        return True
    except OSError:
        return False


def drop_caches():
    os.sync()
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3")


def measure_game(args, name, make, cold):
    publish = os.path.join(args.build, "tools", "zorv-publish")
    update = os.path.join(args.build, "tools", "zorv-update")
    bench = os.path.join(args.build, "bench", "zorv-bench")
    work = os.path.join(args.work, name)
    shutil.rmtree(work, ignore_errors=True)
    v1, v2, site, player, empty = (os.path.join(work, n)
                                   for n in ("v1", "v2", "site", "player", "empty"))
    os.makedirs(empty)
    rng = random.Random(name)
    start = time.perf_counter()
    make(v1, rng)
    # Version 2: one small file changed by 3 bytes, the rest the same files (hard links).
    run("cp -al %s %s" % (v1, v2))
    changed = sorted(run("cd %s && find data -type f -size -64k" % v1).split())[0]
    data = bytearray(open(os.path.join(v1, changed), "rb").read())
    data[10:13] = b"new"
    os.unlink(os.path.join(v2, changed))
    write(os.path.join(v2, changed), bytes(data))
    run("%s init %s" % (publish, site))
    run("%s version %s --from %s --to %s" % (publish, site, empty, v1))
    run("%s version %s --from %s --to %s" % (publish, site, v1, v2))
    write(os.path.join(work, "item.csv"), b"id,name\n")
    run("%s server %s --name S --item-table %s --arg -s" % (publish, site,
                                                            os.path.join(work, "item.csv")))
    print("%s: made and published in %.0f s" % (name, time.perf_counter() - start), flush=True)
    # The player's folder: version 1 as the 7z patches leave it (hard links: the updater
    # replaces files by renaming, never in place).
    run("cp -al %s %s" % (v1, player))
    write(os.path.join(player, "game.ver"), b"1")
    files = os.path.join(work, "files.txt")
    plan_out = os.path.join(work, "plan.txt")
    run("cd %s && find data -type f -print0 > %s" % (player, files))
    total = int(run("du -sb --apparent-size %s/data | cut -f1" % player))

    server = subprocess.Popen([sys.executable, SERVER, "--root", site, "--keep-alive"],
                              stdout=subprocess.PIPE, text=True)
    out = {"bytes": total}
    try:
        port = int(server.stdout.readline().split()[1])
        common = "%s --base-url http://127.0.0.1:%d --server 1 --no-launch --dir %s" % (
            update, port, player)
        cat = "cd %s && xargs -0 cat < %s >/dev/null" % (player, files)
        sha = "cd %s && xargs -0 sha256sum < %s >/dev/null" % (player, files)
        for mode in (["cold"] if cold else []) + ["warm"]:
            if mode == "cold":
                drop_caches()
            else:
                measured(cat)  # into the page cache
            out[mode + " verify"] = measured(common + " --verify")
            if mode == "cold":
                drop_caches()
            out[mode + " cat"] = measured(cat)
            if mode == "warm":
                out["warm sha256sum"] = measured(sha)
        # The update, with the folder recorded by the verify.
        manifest = os.path.join(site, "Launcher/delivery/manifest-2")
        if cold:
            drop_caches()
        out["plan"] = measured("%s plan %s %s > %s" % (bench, manifest, player, plan_out))
        out["plan text"] = open(plan_out).read().strip()
        if cold:
            drop_caches()
        out["update"] = measured(common)
        if run("cat %s/game.ver" % player).strip() != "2":
            raise SystemExit("%s: the update did not reach version 2" % name)
        if run("cmp %s %s && echo same" % (os.path.join(player, changed),
                                           os.path.join(v2, changed))).strip() != "same":
            raise SystemExit("%s: the changed file differs" % name)
    finally:
        server.kill()
        server.wait()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--work", default="/tmp/zorv-scale-bench")
    parser.add_argument("--sizes", default="1,6", help="GiB of each sized game")
    parser.add_argument("--files", type=int, default=100000, help="files of the many-file game")
    parser.add_argument("--keep", action="store_true", help="keep each game's folders")
    args = parser.parse_args()
    cold = can_drop_caches()
    if not cold:
        print("the page cache cannot be dropped here (needs root): warm figures only")
    games = [("%dgib" % g, lambda root, rng, g=g: make_sized(root, g, rng))
             for g in (int(x) for x in args.sizes.split(",") if x)]
    if args.files:
        games.append(("%dfiles" % args.files, lambda root, rng: make_many(root, args.files, rng)))
    results = {}
    for name, make in games:
        results[name] = r = measure_game(args, name, make, cold)
        print("%s (%.2f GiB):" % (name, r["bytes"] / GIB))
        for mode in (["cold"] if cold else []) + ["warm"]:
            v, c = r[mode + " verify"], r[mode + " cat"]
            line = "  %s verify %.2f s (%.0f MiB), cat %.2f s: %.2fx" % (mode, v[0], v[1], c[0],
                                                                        v[0] / c[0])
            if mode == "warm":
                s = r["warm sha256sum"]
                line += "; sha256sum %.2f s: %.2fx" % (s[0], v[0] / s[0])
            if mode == "cold":
                line += " (limit 1.2x)"
            print(line)
        print("  update of one small file %.2f s, peak %.0f MiB (%s)" % (
            r["update"][0], r["update"][1], "cold" if cold else "warm"))
        print("  plan (%s) %.2f s in all, peak %.0f MiB: %s" % (
            "cold" if cold else "warm", r["plan"][0], r["plan"][1], r["plan text"]), flush=True)
    sized = [n for n in results if n.endswith("gib")]
    if len(sized) >= 2:
        small, large = results[sized[0]], results[sized[-1]]
        print("update: %s %.2f s against %s %.2f s: %.2fx (limit 1.5x)" % (
            sized[-1], large["update"][0], sized[0], small["update"][0],
            large["update"][0] / small["update"][0]))


if __name__ == "__main__":
    main()
