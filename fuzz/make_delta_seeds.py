#!/usr/bin/env python3
# Writes the seeds of the delta_decode fuzz target: a delta in one frame and one in two segments
# (and the same cut short), against the target's fixed old file, made with the zstd program.
import os
import struct
import subprocess
import tempfile

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "delta_decode")
old = bytes((i * i + i // 7) & 0xFF for i in range(65536))
new = bytearray(old[:30000] + os.urandom(5000) + old[30000:])
new = bytes(new[:80000]) + bytes(max(0, 80000 - len(new)))
assert len(new) == 80000


def delta(reference, target):
    with tempfile.TemporaryDirectory() as d:
        ref, tgt, out = (os.path.join(d, n) for n in ("ref", "tgt", "out"))
        open(ref, "wb").write(reference)
        open(tgt, "wb").write(target)
        subprocess.run(["zstd", "-q", "-f", "-3", "--patch-from=" + ref, tgt, "-o", out],
                       check=True)
        return open(out, "rb").read()


def segment(offset, length):
    return struct.pack("<IIQQ", 0x184D2A5A, 16, offset, length)


whole = delta(old, new)
segmented = (segment(0, 50000) + delta(old[0:50000], new[:40000]) +
             segment(20000, 45536) + delta(old[20000:], new[40000:]))
seeds = {"whole": b"\x00" + whole, "segmented": b"\x05" + segmented,
         "segmented-bytewise": b"\x00" + segmented, "cut": b"\x03" + segmented[:-9]}
for name, data in seeds.items():
    open(os.path.join(here, name), "wb").write(data)
