#!/usr/bin/env python3
"""The Windows installer under Wine, silent, in a Wine prefix made for the tests: installed into a
folder given with /D= (a name outside ASCII, with a space) and into the default one, the files,
both shortcuts and the registration checked, the installed programs started from where they
are, then uninstalled: what was installed goes, the game files stay unless /REMOVEGAME asks, and
a folder that is a drive's top or one of the user's own is never removed whole.

    wine_install_test.py BUILD_DIR    (WINEPREFIX: a booted prefix; WINE, WINESERVER)
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from read_shortcut import read as read_shortcut  # noqa: E402

KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZORV"
WINE = os.environ.get("WINE", "wine")
WINESERVER = os.environ.get("WINESERVER", "wineserver")
PREFIX = pathlib.Path(os.environ["WINEPREFIX"])
INSTALLED = ["zorv-update.exe", "zorv-launcher.exe", "uninstall.exe"]
# What the launcher writes for itself beside the game (an old copy of itself an update moved
# aside among it), which the uninstaller removes too.
LAUNCHER_OWN = ["launcher.log", "launcher.log.1", ".zorv-lock", ".zorv-old-1234-1-zorv-launcher.exe"]
GAME_FILES = {"game.ver": "3", "data/Bản đồ.dat": "map"}
problems = []


def expect(condition, message):
    if not condition:
        problems.append(message)
        print("FAILED:", message, file=sys.stderr)
    return condition


def wine(*args, timeout=60):
    """Runs a program and answers it with its output. The output goes through a file: the
    prefix's own programs, which Wine starts with the first program and which stay with the
    server, would hold a pipe open."""
    with tempfile.TemporaryFile() as out:
        result = subprocess.run([WINE, *args], stdout=out, stderr=subprocess.DEVNULL,
                                timeout=timeout)
        out.seek(0)
        result.stdout = out.read()
    return result


def windows_variables(*names):
    out = wine("cmd", "/c", " & ".join(f"echo %{name}%" for name in names)).stdout
    return out.decode().split()


def unix(path):
    """The Linux path of a Windows one on a drive of the prefix."""
    return PREFIX / "dosdevices" / path[:2].lower() / path[3:].replace("\\", "/")


def registration():
    """The values of the uninstaller's key, or None without the key."""
    with tempfile.TemporaryDirectory(dir=PREFIX / "drive_c") as scratch:
        exported = pathlib.Path(scratch) / "key.reg"
        windows = "C:\\" + exported.relative_to(PREFIX / "drive_c").as_posix().replace("/", "\\")
        if wine("reg", "export", KEY, windows, "/y").returncode != 0:
            return None
        values = {}
        for line in exported.read_text(encoding="utf-16").splitlines():
            if line.startswith('"') and '"="' in line:
                name, value = line[1:-1].split('"="', 1)
                values[name] = value.replace('\\"', '"').replace("\\\\", "\\")
            elif line.startswith('"') and '"=dword:' in line:
                name, value = line[1:].split('"=dword:', 1)
                values[name] = int(value, 16)
        return values


def last_unquoted(switch, folder):
    """/D= and _?= go last and unquoted: Wine joins the arguments with spaces, and quotes any
    that holds one."""
    return (switch + folder).split(" ")


def install(setup, folder=None):
    args = ["/S"] + (last_unquoted("/D=", folder) if folder else [])
    result = wine(str(setup), *args)
    return expect(result.returncode == 0, f"install into {folder}: exit {result.returncode}")


def uninstall(folder, *switches):
    # As the uninstaller does for itself, but waited for: a copy outside the folder, run on it.
    with tempfile.TemporaryDirectory(dir=PREFIX / "drive_c") as scratch:
        copy = pathlib.Path(scratch) / "uninstall.exe"
        shutil.copyfile(unix(folder) / "uninstall.exe", copy)
        result = wine(str(copy), "/S", *switches, *last_unquoted("_?=", folder))
    expect(result.returncode == 0, f"uninstall {folder}: exit {result.returncode}")


def check_installed(folder, version, publisher, shortcuts):
    base = unix(folder)
    for name in INSTALLED:
        expect((base / name).is_file(), f"{folder}: no {name}")
    launcher = folder + "\\zorv-launcher.exe"
    for lnk in shortcuts:
        if not expect(lnk.is_file(), f"no shortcut {lnk}"):
            continue
        target, working, icon = read_shortcut(lnk.read_bytes())
        # Wine keeps the target in the ANSI code page only; the icon's place is the same path.
        expect(target.endswith("\\zorv-launcher.exe") and icon == launcher,
               f"{lnk.name} starts {target!r} with icon {icon!r}, not {launcher!r}")
        expect(working == folder, f"{lnk.name} works in {working!r}, not {folder!r}")
    uninstaller = f'"{folder}\\uninstall.exe"'
    wanted = {
        "DisplayName": "ZORV",
        "DisplayVersion": version,
        "Publisher": publisher,
        "InstallLocation": folder,
        "DisplayIcon": launcher + ",0",
        "UninstallString": uninstaller,
        "QuietUninstallString": uninstaller + " /S",
        "NoModify": 1,
        "NoRepair": 1,
    }
    values = registration() or {}
    for name, value in wanted.items():
        expect(values.get(name) == value, f"{KEY}\\{name} = {values.get(name)!r}, not {value!r}")

    for program in ("zorv-update", "zorv-launcher"):
        answer = f"{program} {version}"
        program += ".exe"
        result = wine(str(base / program), "--version", timeout=30)
        out = result.stdout.decode(errors="replace").strip()
        expect(result.returncode == 0 and out == answer,
               f"installed {program} --version: exit {result.returncode}, {out!r}")


def put(folder, names):
    for name, text in names.items():
        path = unix(folder) / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def check_removed(folder, shortcuts, kept):
    base = unix(folder)
    for name in INSTALLED + LAUNCHER_OWN:
        expect(not (base / name).exists(), f"{folder}\\{name} left after the uninstall")
    for lnk in shortcuts:
        expect(not lnk.exists(), f"shortcut {lnk} left after the uninstall")
    expect(registration() is None, f"{KEY} left after the uninstall")
    for name, text in kept.items():
        path = base / name
        expect(path.is_file() and path.read_text() == text, f"{folder}\\{name} not kept")


def cache_value(build, name):
    for line in (build / "CMakeCache.txt").read_text().splitlines():
        if line.startswith(name + ":"):
            return line.split("=", 1)[1]
    raise SystemExit(f"{name} not in {build}/CMakeCache.txt")


if len(sys.argv) != 2:
    sys.exit(__doc__)
BUILD = pathlib.Path(sys.argv[1])
VERSION = cache_value(BUILD, "CMAKE_PROJECT_VERSION")
PUBLISHER = cache_value(BUILD, "ZORV_PUBLISHER_NAME")
setup = BUILD / "zorv-launcher-setup.exe"
if not (BUILD / "launcher/win32/zorv-launcher.exe").is_file():
    sys.exit(f"no zorv-launcher.exe in {BUILD}: the installer holds no launcher")

# One Wine server for the whole test, rather than one started for every program.
subprocess.run([WINESERVER, "-k"], stderr=subprocess.DEVNULL)
subprocess.run([WINESERVER, "-w"], timeout=60)
subprocess.run([WINESERVER, "-p"], check=True)
profile, appdata, localappdata = windows_variables("USERPROFILE", "APPDATA", "LOCALAPPDATA")
# A fresh prefix links the user's desktop and documents to the Linux home: folders of their own
# keep the tests' shortcuts and files inside the prefix.
for name in ("Desktop", "Documents"):
    place = unix(profile) / name
    if place.is_symlink():
        place.unlink()
        place.mkdir()
shortcuts = [unix(appdata) / "Microsoft/Windows/Start Menu/Programs/ZORV.lnk",
             unix(profile) / "Desktop/ZORV.lnk"]

# A folder given with /D=; uninstalled silently, the game files kept.
folder = "C:\\Trò chơi\\ZORV"
if install(setup, folder):
    check_installed(folder, VERSION, PUBLISHER, shortcuts)
    put(folder, GAME_FILES)
    put(folder, {name: "" for name in LAUNCHER_OWN})
    uninstall(folder)
    check_removed(folder, shortcuts, GAME_FILES)

# The default folder, the user's own; /REMOVEGAME removes the game files too.
folder = localappdata + "\\ZORV"
if install(setup):
    check_installed(folder, VERSION, PUBLISHER, shortcuts)
    put(folder, GAME_FILES)
    # A link in the game folder to a folder elsewhere (Wine's links are reparse points, as
    # junctions are): the link goes, what it leads to stays.
    put("C:\\Elsewhere", {"kept.txt": "elsewhere"})
    (unix(folder) / "data/linked").symlink_to(unix("C:\\Elsewhere"))
    uninstall(folder, "/REMOVEGAME")
    check_removed(folder, shortcuts, {})
    expect((unix("C:\\Elsewhere") / "kept.txt").is_file(), "removed through a link")
    # Wine cannot remove the link itself (its RemoveDirectory refuses a Linux link, where
    # Windows removes a junction): it stays, alone.
    left = sorted(str(p.relative_to(unix(folder))) for p in unix(folder).rglob("*"))
    expect(left == ["data", "data/linked"], f"{folder} holds {left} after /REMOVEGAME")

# A folder never removed whole, even with /REMOVEGAME: one of the user's own.
folder = profile + "\\Documents"
theirs = {"Thư của tôi.txt": "mine"}
put(folder, theirs)
if install(setup, folder):
    uninstall(folder, "/REMOVEGAME")
    check_removed(folder, shortcuts, theirs)

# A drive's top is refused: the default folder is taken.
if install(setup, "C:\\"):
    expect(not (unix("C:\\") / "uninstall.exe").exists(), "installed into C:\\")
    folder = localappdata + "\\ZORV"
    expect((registration() or {}).get("InstallLocation") == folder, f"not installed into {folder}")
    uninstall(folder, "/REMOVEGAME")
    check_removed(folder, shortcuts, {})

subprocess.run([WINESERVER, "-k"])
if problems:
    sys.exit(f"installer under Wine: {len(problems)} problems")
print(f"installer under Wine: installed, started and uninstalled ({setup.name})")
