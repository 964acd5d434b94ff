#!/usr/bin/env python3
"""Start time and memory of the launcher on a real X server (Xvfb, openbox, picom), against the
demo update server.

  bench/launcher_start.py --build BUILD [--runs 5] [--port 8717] [--variants all]

For each variant of the web engine's switches the launcher is started --runs times in a fresh
demo game folder, and for each start it measures:
  window  exec -> the main window "ZORV" is mapped (polled with xdotool every 10 ms)
  views   exec -> both web views have loaded their pages (the launcher's log stamps each load)
  PSS     after the views have loaded and 3 s of idling, the proportional set size of the launcher
          and every process below it (the web engine's zygotes, renderers, GPU and utility
          processes), from /proc/PID/smaps_rollup, and how many of each kind there are.
Medians over the runs are printed. The port must be the one of the build's update address.
"""
import argparse
import datetime
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# Name -> (QTWEBENGINE_CHROMIUM_FLAGS, further environment). A switch or variable given here
# overrides the launcher's own default.
GL = {"QT_QUICK_BACKEND": "rhi", "QT_XCB_GL_INTEGRATION": "xcb_glx"}
VARIANTS = {
    "gl+2-renderers": ("--renderer-process-limit=64", GL),  # as the launcher started before
    "gl+1-renderer": ("", GL),
    "gl+1-renderer+no-gpu": ("--disable-gpu", GL),
    "sw+2-renderers": ("--renderer-process-limit=64", {}),
    "launcher-default": ("", {}),  # software drawing, no OpenGL, one renderer
    # Only where the sandbox is off (root with QTWEBENGINE_DISABLE_SANDBOX): no zygote processes.
    "default+no-zygote": ("--no-zygote", {}),
    "default+single-process": ("--single-process", {}),
}


def wait_for(what, check, timeout=30.0, step=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        time.sleep(step)
    sys.exit("bench: timed out waiting for " + what)


def children_of(pid):
    """pid and every process below it."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
            ppid = int(stat[stat.rindex(")") + 2:].split()[1])
            parents.setdefault(ppid, []).append(int(entry))
        except (OSError, ValueError):
            pass
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(parents.get(p, []))
    return found


def parent_of(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
        return int(stat[stat.rindex(")") + 2:].split()[1])
    except (OSError, ValueError):
        return 0


def pss_kib(pid):
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def kind(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            args = f.read().split(b"\0")
    except OSError:
        return "gone"
    for a in args:
        if a.startswith(b"--type="):
            return a[7:].decode()
    return os.path.basename(args[0].decode()) if args and args[0] else "?"


def log_times(log_path):
    """Wall-clock times of the two page loads in the launcher's log."""
    times = {}
    try:
        with open(log_path, encoding="utf-8") as f:
            for line in f:
                m = re.match(r"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) trang (tin tức|trình chiếu) đã tải", line)
                if m and m.group(2) not in times:
                    stamp = datetime.datetime.strptime(m.group(1), "%Y-%m-%d %H:%M:%S.%f")
                    times[m.group(2)] = stamp.timestamp()
    except OSError:
        pass
    return times if len(times) == 2 else None


def window_mapped():
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^ZORV$"],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return r.returncode == 0 and r.stdout.strip() != b""


def one_run(launcher, demo_game, variant, env):
    flags, extra = variant
    game = tempfile.mkdtemp(prefix="zorv-bench-game-")
    shutil.rmtree(game)
    shutil.copytree(demo_game, game)
    run_env = dict(env)
    run_env["QTWEBENGINE_CHROMIUM_FLAGS"] = flags
    run_env.update(extra)
    wall0 = time.time()
    t0 = time.monotonic()
    proc = subprocess.Popen([launcher, "--dir", game], env=run_env, start_new_session=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for("the main window", window_mapped, step=0.01)
        window = time.monotonic() - t0
        loads = wait_for("both pages", lambda: log_times(os.path.join(game, "launcher.log")))
        views = max(loads.values()) - wall0
        time.sleep(3)
        procs = children_of(proc.pid)
        sizes = {p: pss_kib(p) / 1024.0 for p in procs}
        pss = sum(sizes.values())
        kinds = {}
        for p in procs:
            # A renderer forked by a zygote keeps the zygote's command line: tell it by its parent.
            k = kind(p)
            if k == "zygote" and p != proc.pid and kind(parent_of(p)) == "zygote":
                k = "renderer-or-utility"
            kinds[k] = kinds.get(k, 0) + 1
            kinds[k + " MiB"] = round(kinds.get(k + " MiB", 0) + sizes[p], 1)
        return window, views, pss, kinds
    finally:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
        shutil.rmtree(game, ignore_errors=True)
        time.sleep(0.5)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--port", type=int, default=8717)
    parser.add_argument("--variants", default="all",
                        help="comma-separated names of: " + ", ".join(VARIANTS))
    args = parser.parse_args()
    launcher = os.path.abspath(os.path.join(args.build, "launcher", "zorv-launcher"))
    if not os.path.exists(launcher):
        sys.exit("bench: no launcher at " + launcher)
    names = list(VARIANTS) if args.variants == "all" else args.variants.split(",")
    for tool in ("Xvfb", "openbox", "picom", "xdotool"):
        if not shutil.which(tool):
            sys.exit("bench: %s is missing" % tool)

    work = tempfile.mkdtemp(prefix="zorv-bench-")
    procs = []
    try:
        display = 90
        while os.path.exists("/tmp/.X11-unix/X%d" % display) or os.path.exists("/tmp/.X%d-lock" % display):
            display += 1
        env = dict(os.environ)
        env["DISPLAY"] = ":%d" % display
        env["QT_QPA_PLATFORM"] = "xcb"
        env.pop("XDG_RUNTIME_DIR", None)
        if os.geteuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        procs.append(subprocess.Popen(["Xvfb", env["DISPLAY"], "-screen", "0", "1600x900x24",
                                       "-nolisten", "tcp", "-noreset"], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL))
        os.environ["DISPLAY"] = env["DISPLAY"]
        wait_for("Xvfb", lambda: subprocess.run(["xdotool", "getdisplaygeometry"],
                                                stdout=subprocess.DEVNULL,
                                                stderr=subprocess.DEVNULL).returncode == 0)
        rc = os.path.join(work, "rc.xml")
        with open(rc, "w") as f:
            f.write('<openbox_config xmlns="http://openbox.org/3.4/rc"/>')
        procs.append(subprocess.Popen(["openbox", "--sm-disable", "--config-file", rc], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        procs.append(subprocess.Popen(["picom", "--backend", "xrender", "--config", "/dev/null"],
                                      env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        demo_log = open(os.path.join(work, "demo.log"), "w")
        procs.append(subprocess.Popen([sys.executable, os.path.join(ROOT, "tools/demo/run_demo.py"),
                                       "--build", os.path.abspath(args.build),
                                       "--prepare-only", "--port", str(args.port), "--run-dir",
                                       os.path.join(work, "demo")], stdout=demo_log,
                                      stderr=subprocess.STDOUT))
        wait_for("the demo server", lambda: "serving" in open(os.path.join(work, "demo.log")).read()
                 or procs[-1].poll() is not None)
        if procs[-1].poll() is not None:
            sys.exit("bench: the demo did not start: " + open(os.path.join(work, "demo.log")).read())
        time.sleep(1)
        demo_game = os.path.join(work, "demo", "game")

        one_run(launcher, demo_game, ("", {}), env)  # warm the page cache; not counted
        print("%-22s %9s %9s %9s  %s" % ("variant", "window s", "views s", "PSS MiB", "processes"))
        for name in names:
            results = [one_run(launcher, demo_game, VARIANTS[name], env) for _ in range(args.runs)]
            window = statistics.median(r[0] for r in results)
            views = statistics.median(r[1] for r in results)
            pss = statistics.median(r[2] for r in results)
            kinds = results[-1][3]
            print("%-22s %9.2f %9.2f %9.1f  %s" % (name, window, views, pss,
                  " ".join("%s:%s" % kv for kv in sorted(kinds.items()))), flush=True)
    finally:
        for p in reversed(procs):
            p.terminate()
        for p in procs:
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
