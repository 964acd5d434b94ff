#!/usr/bin/env python3
"""Reads the application manifest back from a Windows program (resource 1 of type 24 in its
resource section) and checks what it asks: the execution level given, no UI access, Windows 7 to
11 as supported systems, and no dependency on the themed common controls (--themed: whether or
not it has one, as the installer, whose pages are NSIS's own).

    check_manifest.py PROGRAM.exe LEVEL [--themed]
"""
import struct
import sys
import xml.etree.ElementTree as ET

RT_MANIFEST = 24
SUPPORTED_OS = {  # the systems' own identifiers
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}
NS = {
    "v1": "urn:schemas-microsoft-com:asm.v1",
    "v3": "urn:schemas-microsoft-com:asm.v3",
    "compat": "urn:schemas-microsoft-com:compatibility.v1",
}


def manifests(pe: bytes):
    """Every resource of type 24 as (id, bytes)."""
    if pe[:2] != b"MZ":
        raise ValueError("not a Windows program")
    header = struct.unpack_from("<I", pe, 0x3C)[0]
    if pe[header:header + 4] != b"PE\0\0":
        raise ValueError("no PE header")
    sections, optional_size = struct.unpack_from("<H12xH", pe, header + 6)
    optional = header + 24
    magic = struct.unpack_from("<H", pe, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rsrc_rva, rsrc_size = struct.unpack_from("<II", pe, directories + 2 * 8)
    if not rsrc_size:
        return []
    table = optional + optional_size

    def offset(rva):
        for i in range(sections):
            size, address, _, raw = struct.unpack_from("<IIII", pe, table + 40 * i + 8)
            if address <= rva < address + max(size, 1):
                return raw + rva - address
        raise ValueError(f"address {rva:#x} outside every section")

    base = offset(rsrc_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", pe, base + directory + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", pe, base + directory + 16 + 8 * i)
            yield name, target

    found = []
    for kind, types in entries(0):
        if kind != RT_MANIFEST or not types & 0x80000000:
            continue
        for ident, languages in entries(types & 0x7FFFFFFF):
            for _, leaf in entries(languages & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", pe, base + leaf)
                found.append((ident, pe[offset(rva):offset(rva) + size]))
    return found


def problems(pe: bytes, level: str, themed=False):
    found = manifests(pe)
    if [ident for ident, _ in found] != [1]:
        return [f"manifest resources {[ident for ident, _ in found]}, not one with id 1"]
    root = ET.fromstring(found[0][1])
    wrong = []
    requested = root.findall(".//v3:requestedExecutionLevel", NS)
    if len(requested) != 1:
        return [f"{len(requested)} requestedExecutionLevel elements"]
    if requested[0].get("level") != level:
        wrong.append(f"execution level {requested[0].get('level')}, not {level}")
    if requested[0].get("uiAccess") != "false":
        wrong.append(f"uiAccess {requested[0].get('uiAccess')}")
    systems = {e.get("Id") for e in root.findall(".//compat:supportedOS", NS)}
    for ident, name in SUPPORTED_OS.items():
        if ident not in systems:
            wrong.append(f"{name} not among the supported systems")
    for identity in root.iter("{%s}assemblyIdentity" % NS["v1"]):
        if not themed and identity.get("name") == "Microsoft.Windows.Common-Controls":
            wrong.append("depends on the themed common controls")
    return wrong


def main():
    themed = sys.argv[3:] == ["--themed"]
    if len(sys.argv) != 3 + themed:
        sys.exit(__doc__)
    program, level = sys.argv[1:3]
    with open(program, "rb") as f:
        wrong = problems(f.read(), level, themed)
    for line in wrong:
        print(f"{program}: {line}", file=sys.stderr)
    if wrong:
        sys.exit(1)
    print(f"{program}: manifest asks {level}")


if __name__ == "__main__":
    main()
