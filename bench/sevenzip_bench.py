#!/usr/bin/env python3
"""Extraction alone from a local file: our own 7z reader against `7zz x`.

Two archives: (patch) a 512 MiB single file, half random and half 4-bit noise, made by
`7zz a -mx=1`; (tree) a ~500 MiB game-like tree made with several solid blocks and LZMA2 on
two threads. Ours runs with 1 and with 2 threads; `7zz x` with its defaults (all cores). Runs
alternate (ours, 7zz, ours, 7zz ...) and the ratio is taken pair by pair; medians are printed,
with our peak resident memory.

  bench/sevenzip_bench.py --build BUILD_DIR [--work /tmp/zorv-7z-bench] [--runs 5] [patch tree]
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import time

MIB = 1 << 20


def run(command):
    start = time.perf_counter()
    out = subprocess.run(command, shell=True, check=True, stdout=subprocess.PIPE, text=True).stdout
    return time.perf_counter() - start, out


def four_bit_noise(size):
    return os.urandom(size).translate(bytes(i & 0x0F for i in range(256)))


def text_like(size, rng):
    words = [("w%d " % rng.randrange(5000)) for _ in range(3000)] + ["\n", "trò chơi ", "{x: 1} "]
    parts, total = [], 0
    while total < size:
        chunk = "".join(rng.choices(words, k=65536)).encode()
        parts.append(chunk)
        total += len(chunk)
    return b"".join(parts)[:size]


def make_patch(work):
    archive = os.path.join(work, "patch.7z")
    if os.path.exists(archive):
        return archive
    src = os.path.join(work, "patch-src")
    os.makedirs(src, exist_ok=True)
    with open(os.path.join(src, "patch.bin"), "wb") as f:
        for _ in range(256):
            f.write(os.urandom(MIB))
        for _ in range(256):
            f.write(four_bit_noise(MIB))
    subprocess.run("cd %s && 7zz a -bso0 -bsp0 -mx=1 ../patch.7z patch.bin" % src, shell=True,
                   check=True)
    shutil.rmtree(src)
    return archive


def make_tree_source(work):
    """A ~500 MiB game-like tree: noisy textures, random sounds, text tables, programs."""
    src = os.path.join(work, "tree-src")
    if os.path.exists(os.path.join(work, "tree-src.made")):
        return src
    shutil.rmtree(src, ignore_errors=True)
    rng = random.Random(13)
    kinds = [("textures", ".dds", 200, lambda n: four_bit_noise(n)),
             ("sounds", ".ogg", 150, lambda n: os.urandom(n)),
             ("tables", ".txt", 110, lambda n: text_like(n, rng)),
             ("bin", ".exe", 40, lambda n: four_bit_noise(n))]
    for folder, ext, total_mib, make in kinds:
        left = total_mib * MIB
        i = 0
        while left > 0:
            size = min(left, rng.choice([16 << 10, 200 << 10, 1 * MIB, 4 * MIB, 24 * MIB]))
            path = os.path.join(src, folder, "part%d" % (i % 7), "file%04d%s" % (i, ext))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(make(size))
            left -= size
            i += 1
    open(os.path.join(work, "tree-src.made"), "w").close()
    return src


def make_tree(work):
    archive = os.path.join(work, "tree.7z")
    if os.path.exists(archive):
        return archive
    src = make_tree_source(work)
    subprocess.run("cd %s && 7zz a -bso0 -bsp0 -mx=5 -mmt=2 -ms=96m ../tree.7z ." % src,
                   shell=True, check=True)
    return archive


def bench(name, archive, tool, work, runs):
    out_ours = os.path.join(work, "out-ours")
    out_7zz = os.path.join(work, "out-7zz")
    theirs = "7zz x -bso0 -bsp0 -y %s -o%s" % (archive, out_7zz)
    for threads in (1, 2):
        ours = "%s %s %s %d" % (tool, archive, out_ours, threads)
        a, b, ratios, rss = [], [], [], []
        for i in range(runs + 1):  # the first pair warms the page cache
            shutil.rmtree(out_ours, ignore_errors=True)
            x, text = run(ours)
            shutil.rmtree(out_7zz, ignore_errors=True)
            y, _ = run(theirs)
            if i == 0:
                continue
            a.append(x)
            b.append(y)
            ratios.append(x / y)
            rss.append(int(text.split("peak resident ")[1].split()[0]))
        print("%-6s threads %d: ours median %.3f s, 7zz x median %.3f s, ratio median %.3f "
              "(min %.3f, max %.3f), ours peak resident %d MiB"
              % (name, threads, statistics.median(a), statistics.median(b),
                 statistics.median(ratios), min(ratios), max(ratios), max(rss)), flush=True)
        print("       ours:   %s\n       theirs: %s" % (ours, theirs), flush=True)
    shutil.rmtree(out_ours, ignore_errors=True)
    shutil.rmtree(out_7zz, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", default="/tmp/zorv-7z-bench")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("cases", nargs="*", default=["patch", "tree"])
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    tool = os.path.join(args.build, "bench", "zorv-sevenzip-extract")
    for case in args.cases:
        archive = make_patch(args.work) if case == "patch" else make_tree(args.work)
        bench(case, archive, tool, args.work, args.runs)


if __name__ == "__main__":
    main()
