#!/usr/bin/env python3
"""Inputs whose names are deep rather than many, for bench/deep_names_memory.sh.

  deep_names.py archive OUT.7z [ENTRIES [DEPTH [PAD_MIB]]]
      a 7z archive made by 7zz: ENTRIES small files (default 800), each DEPTH folders deep
      (default 1990) on a chain of its own, renamed there with `7zz rn` (no file system holds
      such a tree to archive), beside PAD_MIB MiB of random bytes (default 5) that make the
      archive large enough to be decoded while it downloads
  deep_names.py manifest OUT [FOLDERS [DEPTH]]
      a delivery manifest of FOLDERS folders (default 300), each DEPTH deep (default 2000)
"""
import os
import subprocess
import sys
import tempfile


def deep_name(index, depth, leaf):
    # The first folder tells the chains apart; the others are one letter each.
    return "/".join(["d%04d" % index] + ["a"] * (depth - 1) + ([leaf] if leaf else []))


def archive(out, entries=800, depth=1990, pad_mib=5):
    out = os.path.abspath(out)
    if os.path.exists(out):
        os.remove(out)
    with tempfile.TemporaryDirectory() as src:
        names = ["f%d" % i for i in range(entries)]
        for name in names:
            with open(os.path.join(src, name), "w") as f:
                f.write(name)
        with open(os.path.join(src, "pad.bin"), "wb") as f:
            f.write(os.urandom(pad_mib << 20))
        subprocess.run(["7zz", "a", "-bso0", "-bsp0", out, "pad.bin"] + names, cwd=src,
                       check=True)
        renames = os.path.join(src, "renames.txt")
        with open(renames, "w") as f:
            for i, name in enumerate(names):
                f.write(name + "\n" + deep_name(i, depth, "f") + "\n")
        subprocess.run(["7zz", "rn", "-bso0", "-bsp0", out, "@" + renames], check=True)


def manifest(out, folders=300, depth=2000):
    with open(out, "w") as f:
        f.write("zorv-manifest-1\nversion 1\npiece-size 1048576\n")
        for i in range(folders):
            f.write("d 755 " + deep_name(i, depth, None) + "\n")


if __name__ == "__main__":
    kind, out, numbers = sys.argv[1], sys.argv[2], [int(n) for n in sys.argv[3:]]
    {"archive": archive, "manifest": manifest}[kind](out, *numbers)
