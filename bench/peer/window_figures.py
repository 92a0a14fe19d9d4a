#!/usr/bin/env python3
"""The window figures of doc1 on each window driver beside the FLTK peer, in
one run (run it under xvfb-run; bench/measure.sh does). For each program:
start-up and exit to the first frame (processor time of the process, median
of RUNS), its peak resident memory, processor time while idle, and its own
processor time a typed key. doc1 runs once on each window driver whose file
(SDL.VDI, X11.VDI) lies in DOC1_DIR, in a copy of the folder with the INI
file's video= line set to it. Each doc1 figure is printed as a ratio to the
peer's. It judges nothing.
Usage: window_figures.py DOC1_DIR FLTK_PEER"""
import os
import re
import shutil
import tempfile
import statistics
import subprocess
import sys
import time

RUNS = int(os.environ.get("RUNS", "15"))
IDLE_S = float(os.environ.get("IDLE_SECONDS", "10"))
KEYS = 60


def run_once(argv, cwd, env):
    """Processor time (ms) of one run to its end."""
    p = subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    _, _, ru = os.wait4(p.pid, 0)
    return (ru.ru_utime + ru.ru_stime) * 1000.0


def peak_kb(argv, cwd, env):
    """Peak resident (KB) of one run, through /usr/bin/time: a child's own
    ru_maxrss starts at its parent's size, which this Python process would set."""
    out = os.path.join(cwd, "peak.txt")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out, *argv], cwd=cwd, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    with open(out) as f:
        return int(f.read().split()[-1])


def cpu_s(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def sched_s(pid):
    try:
        with open(f"/proc/{pid}/schedstat") as f:
            return int(f.read().split()[0]) / 1e9
    except OSError:
        return cpu_s(pid)


def xdo(*args):
    subprocess.run(["xdotool", *args], check=False, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def window_of(name):
    out = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", name],
                         capture_output=True, text=True, timeout=30).stdout.split()
    return out[-1] if out else None


def idle_and_keys(argv, cwd, env, title, into_dialog):
    """Idle share of one core over IDLE_S, then the processor time a key."""
    p = subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    try:
        win = window_of(title)
        xdo("windowfocus", "--sync", win)
        time.sleep(1.0)
        c0, t0 = sched_s(p.pid), time.monotonic()
        time.sleep(IDLE_S)
        idle = 100.0 * (sched_s(p.pid) - c0) / (time.monotonic() - t0)
        for k in into_dialog:
            xdo("key", "--window", win, k)
            time.sleep(0.4)
        c0 = sched_s(p.pid)
        xdo("type", "--delay", "30", "a" * KEYS)
        time.sleep(1.0)
        key_us = (sched_s(p.pid) - c0) / KEYS * 1e6
        return idle, key_us
    finally:
        p.kill()
        p.wait()


def driver_copy(doc1_dir, driver, work):
    """A copy of doc1's folder whose INI file chooses the driver."""
    folder = os.path.join(work, driver)
    shutil.copytree(doc1_dir, folder)
    ini = os.path.join(folder, "DOC1.INI")
    with open(ini, "rb") as f:
        text = f.read()
    with open(ini, "wb") as f:
        f.write(re.sub(rb"(?m)^video=[A-Za-z0-9]*", b"video=" + driver.encode(), text))
    return folder


def main():
    doc1_dir, peer = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    env = dict(os.environ, LC_ALL="C.UTF-8", OMBRIX_SCALE="2", OMBRIX_CLOCK="real")
    work = tempfile.mkdtemp(prefix="window-figures-")
    try:
        quit_script = os.path.join(work, "quit.txt")
        with open(quit_script, "w") as f:
            f.write("break\n")
        progs = {}
        for driver in ("SDL", "X11"):
            if not os.path.exists(os.path.join(doc1_dir, driver + ".VDI")):
                continue
            folder = driver_copy(doc1_dir, driver, work)
            progs[f"doc1 {driver}"] = dict(
                dir=folder,
                first=(["./doc1"], dict(env, OMBRIX_SCRIPT=quit_script)),
                live=(["./doc1"], env, "^doc1$", ["alt+d", "Return", "Tab"]))
        progs["FLTK peer"] = dict(
            dir=work,
            first=([peer, "--first-frame"], env),
            live=([peer, "--dialog"], env, "^Beispiel$", []))
        figures = {}
        for name, p in progs.items():
            argv, e = p["first"]
            cpu = statistics.median(run_once(argv, p["dir"], e) for _ in range(RUNS))
            rss = statistics.median(peak_kb(argv, p["dir"], e) for _ in range(3)) / 1024
            argv, e, title, keys = p["live"]
            idle, key = idle_and_keys(argv, p["dir"], e, title, keys)
            figures[name] = (cpu, rss, idle, key)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    peer_f = figures["FLTK peer"]
    doc1s = [n for n in figures if n != "FLTK peer"]
    labels = ["start-up and exit, processor ms", "peak resident, MB", "idle, % of a core",
              "a key, processor us"]
    head = "".join(f" {n:>10s} {'ratio':>6s}" for n in doc1s)
    print(f"{'window figures (scale 2)':34s}{head} {'FLTK peer':>10s}")
    for i, label in enumerate(labels):
        b = peer_f[i]
        row = ""
        for n in doc1s:
            a = figures[n][i]
            row += f" {a:10.3f} " + (f"{a / b:6.2f}" if b > 0 else "     -")
        print(f"{label:34s}{row} {b:10.3f}")


if __name__ == "__main__":
    main()
