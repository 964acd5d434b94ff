#!/usr/bin/env python3
"""Checks that the engine's folders include one way down and that the layers of the project
point one way: the engine uses no Qt and nothing of the launcher or the toolkits, the toolkits
use nothing of the engine, the launcher or each other, and inside a toolkit only qt/ uses Qt and
only win32/ the Windows headers (what both share uses neither), and the launcher's core
(launcher/core) uses neither Qt nor the Windows headers; its Win32 face (launcher/win32) uses no
Qt, its Qt face no Windows headers.

Usage: check_layers.py [ROOT]   (exit 0 when every include points down, 1 with one line a fault)
"""
import pathlib
import re
import sys

# Bottom first: a folder may include its own headers and those of the folders before it.
ENGINE_FOLDERS = ["platform", "base", "files", "download", "signature", "sevenzip", "install", "delivery", "lists", "flow"]
MAX_LOOSE_FILES = 6
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)
QT = re.compile(r"^Q[A-Za-z]+(/|$)|^qt", re.I)
# Headers of the Windows SDK that a toolkit's face for Windows includes.
WINDOWS = re.compile(r"^(windows|windowsx|commctrl|wincodec|shlwapi|ole2|oleidl|ocidl|exdisp|"
                     r"exdispid|mshtml|mshtmhst|objbase|unknwn|shellapi|docobj)\.h$", re.I)


def sources(folder):
    return sorted(p for p in folder.rglob("*") if p.suffix in (".h", ".cpp"))


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    engine = root / "engine"
    faults = []
    loose = [p.name for p in engine.iterdir() if p.is_file()]
    if len(loose) > MAX_LOOSE_FILES:
        faults.append(f"engine/: {len(loose)} files at the top (at most {MAX_LOOSE_FILES})")
    for p in engine.iterdir():
        if p.is_dir() and p.name not in ENGINE_FOLDERS:
            faults.append(f"engine/{p.name}/: a folder without a place in the layers")
    rank = {name: i for i, name in enumerate(ENGINE_FOLDERS)}
    for path in sources(engine):
        rel = path.relative_to(engine)
        own = rel.parts[0] if len(rel.parts) > 1 else None
        for kind, name in INCLUDE.findall(path.read_text(errors="replace")):
            where = f"engine/{rel}: {name}"
            if kind == "<":
                if QT.match(name):
                    faults.append(f"{where}: the engine uses no Qt")
                continue
            target = name.split("/")[0] if "/" in name else None
            if target is None:
                if name != "zorv_settings.h":
                    faults.append(f"{where}: engine headers are included by their folder")
                continue
            if target not in rank:
                faults.append(f"{where}: not an engine folder")
            elif own is None or rank[target] > rank[own]:
                faults.append(f"{where}: {own or 'the top'} may not include {target} (above it)")
    # The toolkits stand alone: nothing of the engine, the launcher or the other toolkit.
    engine_headers = {str(p.relative_to(engine)) for p in engine.rglob("*.h")}
    for toolkit, others in (("translucent", ("webview", "launcher")),
                            ("webview", ("translucent", "launcher"))):
        for path in sources(root / toolkit):
            for kind, name in INCLUDE.findall(path.read_text(errors="replace")):
                if kind == '"' and (name in engine_headers or name.split("/")[0] in others):
                    faults.append(f"{path.relative_to(root)}: {name}: a toolkit uses only its "
                                  "window system")
                if kind == "<":
                    face = path.relative_to(root / toolkit).parts[0]
                    face = face if face in ("qt", "win32") else "shared"
                    windows = WINDOWS.match(name) is not None
                    if (face != "qt" and QT.match(name)) or (face != "win32" and windows):
                        faults.append(f"{path.relative_to(root)}: {name}: not for the {face} "
                                      "part of a toolkit")
    # The launcher's core is shared by its faces: no window system at all.
    for path in sources(root / "launcher" / "core"):
        for kind, name in INCLUDE.findall(path.read_text(errors="replace")):
            if kind == "<" and (QT.match(name) or WINDOWS.match(name)):
                faults.append(f"{path.relative_to(root)}: {name}: the launcher's core uses no "
                              "toolkit")
    # Each face of the launcher uses its own window system only.
    for path in sources(root / "launcher"):
        rel = path.relative_to(root / "launcher")
        if rel.parts[0] == "core":
            continue
        win32 = rel.parts[0] == "win32"
        for kind, name in INCLUDE.findall(path.read_text(errors="replace")):
            if kind == "<" and ((win32 and QT.match(name)) or
                                (not win32 and WINDOWS.match(name))):
                faults.append(f"{path.relative_to(root)}: {name}: not for the "
                              f"{'Win32' if win32 else 'Qt'} face of the launcher")
    for fault in faults:
        print(fault)
    print(f"engine layers: {'; '.join(ENGINE_FOLDERS)}; {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
