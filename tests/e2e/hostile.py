#!/usr/bin/env python3
"""Measures the real application while the simulated analyser floods garbage
after a valid banner: resident memory before, at its peak and after, the log's
growth during and after the flood, and the CPU once the flood has ended.
One run per kind of flood (braces, binary, lines).
Usage: scripts/build veltro-orvik tinysa-sim uimap
       xvfb-run -a -s "-screen 0 1600x900x24" python3 tests/e2e/hostile.py --build build [--seconds 30]"""

import argparse
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orvik_driver import Session  # noqa: E402


def rss_mib(pid):
    with open(f"/proc/{pid}/statm", encoding="utf-8") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") / (1024 * 1024)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat", encoding="utf-8") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def log_size(session):
    try:
        return os.path.getsize(os.path.join(session.data_dir, "logs", "audio.log"))
    except OSError:
        return 0


def measure(build, kind, seconds):
    home = tempfile.mkdtemp(prefix="orvik-hostile-")
    os.makedirs(os.path.join(home, "Documents"))
    session = Session(build, home)
    try:
        link = session.start_simulator("--flood", f"{kind}:{int(seconds * 1000)}", "--sweep-ms", "900")
        session.remember(serialPort={"portName": link})
        session.start_application()
        pid = session.app.pid
        time.sleep(3)  # settled after start-up
        before = rss_mib(pid)
        session.click("connectButton")
        session.wait_for_log("Serial port is connected.", 30)
        session.click("continuousScanButton")
        log_start = log_size(session)
        peak = before
        end = time.monotonic() + seconds + 1
        while time.monotonic() < end:
            peak = max(peak, rss_mib(pid))
            time.sleep(0.2)
        log_flood = log_size(session) - log_start
        # The second after the flood, then ten more seconds of normal sweeping.
        cpu0 = cpu_seconds(pid)
        log0 = log_size(session)
        time.sleep(10)
        cpu_after = (cpu_seconds(pid) - cpu0) / 10 * 100
        after = rss_mib(pid)
        print(f"{kind}: RSS {before:.1f} MiB before, {peak:.1f} peak, {after:.1f} after; "
              f"log +{log_flood / 1024:.1f} KiB in the {seconds:.0f} s flood, +{(log_size(session) - log0) / 1024:.1f} KiB "
              f"in the 10 s after; CPU after the flood {cpu_after:.1f} %", flush=True)
    finally:
        session.stop()
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True)
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--kinds", default="braces,binary,lines")
    args = parser.parse_args()
    for kind in args.kinds.split(","):
        measure(os.path.abspath(args.build), kind, args.seconds)


if __name__ == "__main__":
    main()
