#!/usr/bin/env python3
"""Reads a Windows shortcut (.lnk): the program it starts (from its link information, in the
system's ANSI code page where the shortcut holds no Unicode form of it), its working folder and
its icon's place. As a program it prints the three, one a line:

    read_shortcut.py FILE.lnk
"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR = 1, 2, 4, 8, 16
HAS_ARGUMENTS, HAS_ICON_LOCATION = 32, 64
IS_UNICODE = 0x80
CLSID_SHELL_LINK = bytes.fromhex("0114020000000000c000000000000046")


def read(data: bytes):
    if struct.unpack_from("<I", data)[0] != 0x4C or data[4:20] != CLSID_SHELL_LINK:
        raise ValueError("not a shortcut")
    flags = struct.unpack_from("<I", data, 20)[0]
    at = 0x4C
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = ""
    if flags & HAS_LINK_INFO:
        size, header, _, _, base_path = struct.unpack_from("<IIIII", data, at)
        if header >= 0x24:
            unicode_at = at + struct.unpack_from("<I", data, at + 0x1C)[0]
            end = unicode_at
            while data[end:end + 2] != b"\0\0":
                end += 2
            target = data[unicode_at:end].decode("utf-16-le")
        elif base_path:
            start = at + base_path
            target = data[start:data.index(b"\0", start)].decode("cp1252", "replace")
        at += size
    strings = {}
    for flag in (HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION):
        if flags & flag:
            count = struct.unpack_from("<H", data, at)[0]
            width = 2 if flags & IS_UNICODE else 1
            raw = data[at + 2:at + 2 + count * width]
            strings[flag] = raw.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
            at += 2 + count * width
    return target, strings.get(HAS_WORKING_DIR, ""), strings.get(HAS_ICON_LOCATION, "")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        print("\n".join(read(f.read())))


if __name__ == "__main__":
    main()
