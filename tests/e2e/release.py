#!/usr/bin/env python3
"""The releases the package target makes, used as a user would use them.

  release.py --build BUILD unpack
      unpacks Veltro-Orvik-linux.tar.gz into a scratch folder, asks the program
      there for its version, starts it (offscreen) until its main window is
      shown and checks that its pages and pictures loaded without a warning.

  release.py --build BUILD update --artifacts DIR [--case NAME]...
      (in an X server) per case: unpacks the release, serves an update of it
      from a local server on 127.0.0.1, starts the unpacked program, answers
      its update offer by clicking 立即升级 in the real panel, and checks the
      end the user sees: the installed per-user version and the restart into
      it, or the failure message with nothing installed. The user's file
      beside the unpacked program survives every case.

Cases: signed, unsigned, wrongly-signed, truncated-manifest, stalled,
slow-but-moving.
"""

import argparse
import http.server
import json
import os
import shutil
import signal
import socketserver
import subprocess
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import orvik_driver  # noqa: E402

ARCHIVE = "Veltro-Orvik-linux.tar.gz"
NEW_VERSION = "1.0.8"
STALL_MS = 1500


def fail(message):
    print(f"release.py: {message}", file=sys.stderr)
    sys.exit(1)


def unpack(archive, into):
    """As a user unpacks it: with the system's tar, into an empty folder."""
    shutil.rmtree(into, ignore_errors=True)
    os.makedirs(into)
    subprocess.run(["tar", "-xzf", archive, "-C", into], check=True)
    tops = os.listdir(into)
    if len(tops) != 1 or not os.path.isfile(os.path.join(into, tops[0], "veltro-orvik")):
        fail(f"the archive does not hold one tree with veltro-orvik: {tops}")
    return os.path.join(into, tops[0])


# ---- unpack -------------------------------------------------------------------

def check_unpacked(build):
    home = os.environ["HOME"]
    tree = unpack(os.path.join(build, ARCHIVE), os.path.join(home, "Downloads", "unpack"))
    for name in ("veltro-orvik", "bin/installApp.sh", "bin/restart.sh"):
        if not os.access(os.path.join(tree, name), os.X_OK):
            fail(f"{name} is missing or not executable in the release")
    out = subprocess.run([os.path.join(tree, "veltro-orvik"), "--version"], capture_output=True, text=True,
                         timeout=30, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    version = out.stdout.strip()
    if out.returncode != 0 or not version.startswith("veltro-orvik "):
        fail(f"--version answered {out.returncode}: {out.stdout!r} {out.stderr!r}")
    print(f"unpacked release answers: {version}")

    perf = os.path.join(home, "perf.log")
    # Nothing of an earlier run may count: the probe's file and the program's log start empty.
    if os.path.exists(perf):
        os.remove(perf)
    shutil.rmtree(os.path.join(home, "Documents", "Veltro-Orvik", "logs"), ignore_errors=True)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_QUICK_BACKEND="software", ORVIK_PERF_LOG=perf)
    # Started from somewhere else: nothing may depend on the working directory.
    app = subprocess.Popen([os.path.join(tree, "veltro-orvik")], cwd="/", env=env)
    try:
        orvik_driver.wait_until(lambda: os.path.exists(perf) and "\nshown " in "\n" + open(perf).read(), 60,
                                "the main window")
    finally:
        app.send_signal(signal.SIGTERM)
        try:
            app.wait(timeout=15)
        except subprocess.TimeoutExpired:
            app.kill()
            app.wait()
    with open(os.path.join(home, "Documents", "Veltro-Orvik", "logs", "audio.log"), encoding="utf-8",
              errors="replace") as f:
        log = f.read()
    warnings = orvik_driver.qt_warnings(log) + [line for line in log.splitlines() if "qrc:/" in line]
    if warnings:
        fail("the unpacked program logged warnings:\n" + "\n".join(warnings))
    print("unpacked release starts and shows its window without warnings")


# ---- a local update server ------------------------------------------------------

class UpdateServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def __init__(self):
        self.files = {}   # path -> bytes
        self.modes = {}   # path -> "answer" | "cut" | "stall" | "trickle"
        self.stop_event = threading.Event()
        super().__init__(("127.0.0.1", 0), Handler)

    @property
    def root(self):
        return f"http://127.0.0.1:{self.server_address[1]}"


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        body = self.server.files.get(self.path)
        if body is None:
            self.send_error(404)
            return
        mode = self.server.modes.get(self.path, "answer")
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            if mode == "answer":
                self.wfile.write(body)
            elif mode == "cut":
                self.wfile.write(body[:len(body) // 2])
            elif mode == "stall":
                self.wfile.write(body[:len(body) // 2])
                self.wfile.flush()
                self.server.stop_event.wait(120)
            elif mode == "trickle":
                # Twelve pieces, one every STALL_MS / 3: the whole takes four stall limits.
                pieces = 12
                step = (len(body) + pieces - 1) // pieces
                for i in range(0, len(body), step):
                    self.wfile.write(body[i:i + step])
                    self.wfile.flush()
                    if self.server.stop_event.wait(STALL_MS / 3000):
                        return
        except (BrokenPipeError, ConnectionResetError):
            pass


def sign(build, archive_path, version, key, out):
    subprocess.run([os.path.join(build, "orvik-sign"), "manifest", "--key", key, "--version", version, "--out", out,
                    archive_path], check=True, capture_output=True)
    with open(out, "rb") as f:
        return f.read()


# ---- update through the real panel ------------------------------------------------

CASES = ("signed", "unsigned", "wrongly-signed", "truncated-manifest", "stalled", "slow-but-moving")


def processes_below(directory):
    """Processes whose executable lies below the directory."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            exe = os.readlink(f"/proc/{pid}/exe")
        except OSError:
            continue
        if exe.startswith(directory + "/"):
            found.append(int(pid))
    return found


def run_case(build, case, artifacts, server):
    base = os.path.join(os.environ["HOME"], f"case-{case}")
    shutil.rmtree(base, ignore_errors=True)
    os.makedirs(base)
    tree = unpack(os.path.join(build, ARCHIVE), os.path.join(base, "Downloads"))
    thesis = os.path.join(tree, "thesis.docx")
    with open(thesis, "w") as f:
        f.write("my thesis")
    session = orvik_driver.Session(build, base)
    install_root = os.path.join(base, ".local", "lib", "veltro-orvik")

    # What the server offers: this release again, as version 1.0.8.
    served = os.path.join(base, "served")
    os.makedirs(served)
    archive = os.path.join(served, ARCHIVE)
    shutil.copy(os.path.join(build, ARCHIVE), archive)
    key = os.path.join(build, "update-test-key", "private.pem")
    manifest = sign(build, archive, NEW_VERSION, key, os.path.join(served, "update.json"))
    if case == "unsigned":
        document = json.loads(manifest)
        del document["UpdateLists"][0]["signature"]
        manifest = json.dumps(document).encode()
    elif case == "wrongly-signed":
        other = os.path.join(base, "other.pem")
        subprocess.run([os.path.join(build, "orvik-sign"), "keygen", other], check=True, capture_output=True)
        manifest = sign(build, archive, NEW_VERSION, other, os.path.join(served, "update-other.json"))
    with open(archive, "rb") as f:
        server.files = {"/linux/update.json": manifest, f"/linux/{ARCHIVE}": f.read()}
    server.modes = {}
    if case == "truncated-manifest":
        server.modes["/linux/update.json"] = "cut"
    elif case == "stalled":
        server.modes[f"/linux/{ARCHIVE}"] = "stall"
    elif case == "slow-but-moving":
        server.modes[f"/linux/{ARCHIVE}"] = "trickle"
    session.remember(updateServerRoot=server.root, updateStallTimeoutMs=STALL_MS)

    restarted = []
    try:
        session.places_after(opened=("updateConfirmDialog",))
        confirm = dict(session.places)
        session.places_after(opened=("upgradeMessageDialog",))
        session.start_application(program=os.path.join(tree, "veltro-orvik"))
        if case == "truncated-manifest":
            session.wait_for_log("latest Version: ", 30)
            log = session.log_text()
            if "Network request failed" not in log or "Update needed." in log:
                fail(f"{case}: a manifest cut short was not a network failure")
            session.screenshot(os.path.join(artifacts, f"{case}.png"))
            return "the check fails quietly: 当前版本是最新的, no offer"
        session.wait_for_log("Update needed.", 30)
        x, y, w, h = confirm["updateConfirmButtons"]
        session.places["yes"] = (x + int(w * 0.31) - 5, y + h // 2 - 5, 10, 10)
        # The offer opens with the check's result and fades in.
        session.click_until("yes", lambda: "Starting upgrade process" in session.log_text(), 15, "立即升级")
        orvik_driver.wait_until(lambda: "Transitioning to next state: 6" in session.log_text()
                                or "Upgrade failed" in session.log_text(), 120, "the end of the update")
        log = session.log_text()
        x, y, w, h = session.places["upgradeMessageButtons"]
        session.places["ok"] = (x + w // 2 - 5, y + h // 2 - 5, 10, 10)
        if case in ("signed", "slow-but-moving"):
            if "Installation completed successfully" not in log:
                fail(f"{case}: the update did not install:\n{log[-3000:]}")
            current = os.path.realpath(os.path.join(install_root, "current"))
            if current != os.path.join(install_root, NEW_VERSION):
                fail(f"{case}: current points to {current}")
            session.screenshot(os.path.join(artifacts, f"{case}.png"))
            # The restart prompt follows two seconds after the end.
            session.click_until("ok", lambda: "Starting software restart" in session.log_text(), 15, "确认")
            # The restart ends this program and starts the installed one through the launcher.
            session.app.wait(timeout=20)
            restarted = orvik_driver.wait_until(lambda: processes_below(install_root), 20,
                                                "the installed program running")
            outcome = f"installed {NEW_VERSION} into {install_root}, restarted into it"
        else:
            expected = {"unsigned": "Signature verification failed: no signature published",
                        "wrongly-signed": "Signature verification failed: the signature does not match",
                        "stalled": "Download timeout"}[case]
            if expected not in log or "Upgrade failed" not in log:
                fail(f"{case}: expected {expected!r}:\n{log[-3000:]}")
            if os.path.exists(os.path.join(install_root, NEW_VERSION)):
                fail(f"{case}: something was installed")
            session.screenshot(os.path.join(artifacts, f"{case}.png"))
            session.click("ok")  # 确认 on "软件升级失败，请重新点击升级功能 !"
            outcome = f"failure message, nothing installed ({expected})"
        leftovers = [name for name in os.listdir(os.path.join(session.data_dir, "update"))] \
            if os.path.isdir(os.path.join(session.data_dir, "update")) else []
        if leftovers:
            fail(f"{case}: the download stayed behind: {leftovers}")
        return outcome
    finally:
        session.stop()
        for pid in restarted or processes_below(install_root):
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        with open(thesis) as f:
            if f.read() != "my thesis":
                fail(f"{case}: the user's file beside the program changed")
        if sorted(os.listdir(tree)) != sorted(["veltro-orvik", "bin", "thesis.docx"]):
            fail(f"{case}: the unpacked release changed: {sorted(os.listdir(tree))}")


def check_update(build, artifacts, cases):
    os.makedirs(artifacts, exist_ok=True)
    server = UpdateServer()
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        for case in cases:
            print(f"{case}: {run_case(build, case, artifacts, server)}", flush=True)
    finally:
        server.stop_event.set()
        server.shutdown()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--artifacts", default="")
    parser.add_argument("--case", action="append", choices=CASES)
    parser.add_argument("what", choices=("unpack", "update"))
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    if not os.path.exists(os.path.join(build, ARCHIVE)):
        fail(f"no {ARCHIVE} in {build}: cmake --build {build} --target package")
    if args.what == "unpack":
        check_unpacked(build)
    else:
        check_update(build, args.artifacts or os.path.join(build, "test-artifacts", "release"), args.case or CASES)


if __name__ == "__main__":
    main()
