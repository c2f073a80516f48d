#!/usr/bin/env python3
"""Measures the demo app against the bare engine (bench/Baseline.cpp), in pairs.

    bench/compare.py [--quick] [--build DIR] [--no-build] [--pairs N] [--only p1,p2,...]

Everything runs on one private Xvfb display and one private session bus (no service
activation), next to the local service with its throwaway CA and a recording
notification server. Each figure is measured as app-against-baseline pairs: one
warm-up pair, then N pairs with the order of the two sides alternating; a figure is
reported as the medians of each side, their spreads (min-max) and the median of the
per-pair ratios app/baseline. Memory is PSS summed over the whole process tree (the
app or the baseline, their web, network and helper processes). No figure is meant as
an absolute time: the machine's load is written down with the results.

Writes bench/results/latest.json and bench/results/latest.md.
"""

import argparse
import base64
import contextlib
import hashlib
import http.client
import json
import os
import re
import secrets
import shutil
import signal
import socket
import ssl
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peers as peer_programs  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EMAIL = "ada@acme.example"
COMPANY_HOST = "acme.holmvik.localhost"

# ---------------------------------------------------------------- helpers


def now_ms():
    return time.time() * 1000.0


def log(*words):
    print(*words, file=sys.stderr, flush=True)


def loadavg():
    with open("/proc/loadavg") as f:
        return [float(x) for x in f.read().split()[:3]]


def wait_until(predicate, timeout, interval=0.005):
    """The predicate's first true value, or None after the time-out."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            return None
        time.sleep(interval)


def process_table():
    """{pid: ppid} of every process."""
    table = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rfind(")") + 2:].split()
        table[int(name)] = int(fields[1])
    return table


def tree(pid, table=None):
    """The process and all its descendants (web, network and helper processes)."""
    table = table or process_table()
    children = {}
    for child, parent in table.items():
        children.setdefault(parent, []).append(child)
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        if p in table:
            found.append(p)
            todo.extend(children.get(p, []))
    return found


def pss_kb(pid):
    total = 0
    for p in tree(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        break
        except OSError:
            pass
    return total


def own_pss_kb(pid):
    """PSS of the process alone, without its children (the engine's processes)."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def pss_by_process(pid):
    """{process name: (PSS kB, anonymous PSS kB, processes)} over the tree: which process
    holds it, and how much of that is the process's own heap rather than mapped files."""
    found = {}
    for p in tree(pid):
        try:
            with open(f"/proc/{p}/comm") as f:
                name = f.read().strip()
            pss = anon = 0
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss = int(line.split()[1])
                    elif line.startswith("Pss_Anon:"):
                        anon = int(line.split()[1])
        except OSError:
            continue
        old = found.get(name, (0, 0, 0))
        found[name] = (old[0] + pss, old[1] + anon, old[2] + 1)
    return found


def cpu_seconds(pid):
    """CPU time of the tree's live threads, from the scheduler's nanosecond counters."""
    total = 0
    for p in tree(pid):
        with contextlib.suppress(OSError):
            for task in os.listdir(f"/proc/{p}/task"):
                with contextlib.suppress(OSError), open(f"/proc/{p}/task/{task}/schedstat") as f:
                    total += int(f.read().split()[0])
    return total / 1e9


# ---------------------------------------------------------------- the probe


class Probe:
    """Client of the app's test probe (the baseline answers the same commands)."""

    def __init__(self, path):
        self.path = path
        self.sock = None
        self.buffer = b""

    def connect(self, timeout=30):
        def attempt():
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                s.connect(self.path)
            except OSError:
                s.close()
                return None
            return s
        self.sock = wait_until(attempt, timeout, 0.003)
        return self.sock is not None

    def call(self, request, timeout=15):
        self.sock.settimeout(timeout)
        self.sock.sendall((json.dumps(request) + "\n").encode())
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError("probe closed")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line)

    def eval(self, js, timeout=15):
        answer = self.call({"cmd": "eval", "js": js}, timeout)
        if answer.get("error") or answer.get("result") is None:
            return None
        return json.loads(answer["result"])

    def marks(self):
        answer = self.call({"cmd": "marks"})
        return None if "error" in answer else answer

    def close(self):
        if self.sock:
            self.sock.close()
            self.sock = None


def find_node(node, widget_id):
    if node.get("id") == widget_id:
        return node
    for child in node.get("children", []):
        found = find_node(child, widget_id)
        if found:
            return found
    return None


def shown(tree_answer, widget_id):
    """The named widget (or, for None, the window itself) is mapped and laid out."""
    for window in tree_answer.get("windows", []):
        root = window.get("root", {})
        node = root if widget_id is None else find_node(root, widget_id)
        if node and node.get("visible") and node.get("width", 0) > 0:
            return True
    return False


# ---------------------------------------------------------------- the bench session


class Session:
    def __init__(self, build, args):
        self.build = build
        self.args = args
        self.tmp = tempfile.mkdtemp(prefix="holmvik-bench-")
        self.procs = []
        self.homes = 0
        self.app = os.path.join(build, "src/GtkShell/holmvik-demo")
        self.baseline = os.path.join(build, "bench/holmvik-baseline")
        self.baseline_adw = os.path.join(build, "bench/holmvik-baseline-adw")
        self.service = os.path.join(build, "tools/holmvik-service/holmvik-service")
        self.app_marks = None  # does the app's probe answer "marks"?
        self.lookup_mark = None  # did the last lookup read the "signin-shown" mark?

    # -- infrastructure

    def background(self, argv, env, log_name, read_line=True):
        logf = open(os.path.join(self.tmp, log_name), "w")
        proc = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE if read_line else logf,
                                stderr=logf, text=True, start_new_session=True)
        self.procs.append(proc)
        return proc

    def start(self):
        base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.tmp,
                "TMPDIR": self.tmp}
        # A session bus that starts nothing by itself: no portals, no at-spi.
        conf = os.path.join(self.tmp, "session-bus.conf")
        with open(conf, "w") as f:
            f.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                    "1.0//EN\"\n \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                    f"<busconfig><type>session</type><listen>unix:path={self.tmp}/bus</listen>"
                    "<auth>EXTERNAL</auth><policy context=\"default\">"
                    "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                    "<allow own=\"*\"/></policy></busconfig>\n")
        bus = self.background(["dbus-daemon", "--config-file=" + conf, "--nofork", "--nopidfile",
                               "--print-address=1"], base, "dbus.log")
        self.bus = bus.stdout.readline().strip()
        xvfb = self.background(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x900x24",
                                "-nolisten", "tcp"], base, "xvfb.log")
        self.display = ":" + xvfb.stdout.readline().strip()
        service = self.background([self.service, "--demo", "--port", "0", "--state-dir",
                                   os.path.join(self.tmp, "service")], base, "service.log")
        words = service.stdout.readline().split()
        if len(words) != 3 or words[0] != "ready":
            raise RuntimeError("holmvik-service did not start; see " + self.tmp)
        self.port, self.ca = words[1], words[2]
        self.origin = f"https://{COMPANY_HOST}:{self.port}"
        self.notify_log = os.path.join(self.tmp, "notifications.jsonl")
        open(self.notify_log, "w").close()
        notifier = self.background([self.baseline, "notifications", "--record", self.notify_log],
                                   dict(base, DBUS_SESSION_BUS_ADDRESS=self.bus), "notify.log")
        if notifier.stdout.readline().strip() != "ready":
            raise RuntimeError("the notification recorder did not start")

    def stop(self):
        for proc in reversed(self.procs):
            with contextlib.suppress(ProcessLookupError):
                os.killpg(proc.pid, signal.SIGTERM)
            with contextlib.suppress(subprocess.TimeoutExpired):
                proc.wait(5)
        if not self.args.keep:
            shutil.rmtree(self.tmp, ignore_errors=True)

    def new_home(self, name=None):
        self.homes += 1
        home = os.path.join(self.tmp, name or f"home-{self.homes}")
        for sub in ("config", "data", "cache", "state", "runtime"):
            os.makedirs(os.path.join(home, sub), exist_ok=True)
        os.chmod(os.path.join(home, "runtime"), 0o700)
        return home

    def env(self, home):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home, "TMPDIR": home,
            "XDG_CONFIG_HOME": home + "/config", "XDG_DATA_HOME": home + "/data",
            "XDG_CACHE_HOME": home + "/cache", "XDG_STATE_HOME": home + "/state",
            "XDG_RUNTIME_DIR": home + "/runtime",
            "XDG_DATA_DIRS": "/usr/local/share:/usr/share", "XDG_CONFIG_DIRS": "/etc/xdg",
            "DISPLAY": self.display, "DBUS_SESSION_BUS_ADDRESS": self.bus,
            "LANGUAGE": "en", "LANG": "C.UTF-8",
            "GTK_A11Y": "none", "NO_AT_BRIDGE": "1", "GSETTINGS_BACKEND": "memory",
            "HOLMVIK_DEMO_PORT": self.port, "HOLMVIK_DEMO_CA": self.ca,
            "HOLMVIK_TEST_PROBE": home + "/runtime/probe.sock",
        }
        # Both sides get the same renderer; the GL one compiles shaders in software on
        # Xvfb, which would measure Mesa rather than the app.
        if self.args.renderer:
            env["GSK_RENDERER"] = self.args.renderer
        return env

    # -- one process of either side

    class Run:
        def __init__(self, session, argv, home, name):
            self.env = session.env(home)
            self.probe = Probe(self.env["HOLMVIK_TEST_PROBE"])
            self.logf = open(os.path.join(session.tmp, f"{name}-{session.homes}.log"), "a")
            self.t0 = now_ms()
            self.proc = subprocess.Popen(argv, env=self.env, stdout=self.logf,
                                         stderr=self.logf, start_new_session=True)
            if not self.probe.connect():
                self.stop()
                raise RuntimeError(f"{name}: the probe did not come up")

        @property
        def pid(self):
            return self.proc.pid

        def stop(self):
            with contextlib.suppress(Exception):
                if self.probe.sock:
                    self.probe.call({"cmd": "quit"}, 5)
            self.probe.close()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                pass
            # The engine's helpers end with their parent; anything left goes with the group.
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.proc.pid, signal.SIGKILL)
            with contextlib.suppress(subprocess.TimeoutExpired):
                self.proc.wait(5)
            self.logf.close()

    def run_app(self, home):
        return Session.Run(self, [self.app], home, "app")

    def run_baseline(self, mode, home, *extra):
        return Session.Run(self, [self.baseline, mode, *extra], home, "baseline-" + mode)

    # -- what both sides are measured by

    def first_frame(self, run, widget_id, use_marks):
        """Milliseconds from the launch to the first frame showing the widget."""
        if use_marks:
            mark = wait_until(lambda: (run.probe.marks() or {}).get("first-frame"), 30)
            if mark is None:
                raise RuntimeError("no first-frame mark")
            return mark - run.t0
        # Without a mark, the first probe answer that sees the widget mapped and laid
        # out: GTK lays out and paints in one frame-clock cycle, so the frame is drawn by
        # then; the figure carries up to one poll interval of delay on both sides.
        if not wait_until(lambda: shown(run.probe.call({"cmd": "tree"}), widget_id), 30):
            raise RuntimeError(f"{widget_id or 'the window'} was not shown")
        return now_ms() - run.t0

    LOAD_END = ("(() => { const n = performance.getEntriesByType('navigation')[0];"
                " return location.origin === %s && n && n.loadEventEnd > 0"
                " && !window.__benchReloading ? performance.timeOrigin + n.loadEventEnd : null; })()")

    def load_end(self, run, timeout=60):
        """The page's own time of its load event's end (ms since the epoch): no polling
        delay is in it."""
        js = self.LOAD_END % json.dumps(self.origin)
        end = wait_until(lambda: run.probe.eval(js), timeout, 0.02)
        if end is None:
            raise RuntimeError("the workspace did not finish loading")
        return end

    def signed_in(self, run):
        text = run.probe.eval("document.getElementById('account')?.textContent ?? null")
        return bool(text) and EMAIL in text

    # -- preparation: a remembered company and a signed-in session on both sides

    def session_cookie(self):
        """Signs in over HTTP as the browser would, and redeems the code: the session
        cookie's NAME=VALUE. Loopback only, certificates checked against the CA."""
        context = ssl.create_default_context(cafile=self.ca)

        class Loopback(http.client.HTTPSConnection):
            def connect(self):
                raw = socket.create_connection(("127.0.0.1", self.port), self.timeout)
                self.sock = context.wrap_socket(raw, server_hostname=self.host)

        def request(method, path, body=None, headers=None):
            conn = Loopback(COMPANY_HOST, int(self.port), context=context, timeout=20)
            conn.request(method, path, body=body, headers=headers or {})
            response = conn.getresponse()
            data = response.read().decode("utf-8", "replace")
            conn.close()
            return response, data

        verifier = base64.urlsafe_b64encode(secrets.token_bytes(32)).rstrip(b"=").decode()
        challenge = base64.urlsafe_b64encode(
            hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()
        device = "BENCH-" + secrets.token_hex(8).upper()
        start = "/api/mobile/v1/auth/start"
        query = urllib.parse.urlencode({"client": "desktop", "code_challenge": challenge,
                                        "code_challenge_method": "S256", "device_id": device})
        response, page = request("GET", start + "?" + query)
        if response.status != 200:
            raise RuntimeError(f"sign-in page: status {response.status}")
        form = {"action": "signin", "email": EMAIL}
        for name, value in re.findall(r'<input type="hidden" name="([^"]+)" value="([^"]*)">',
                                      page):
            form[name] = value.replace("&quot;", '"').replace("&#39;", "'").replace(
                "&lt;", "<").replace("&gt;", ">").replace("&amp;", "&")
        response, page = request("POST", start, urllib.parse.urlencode(form),
                                 {"Content-Type": "application/x-www-form-urlencoded"})
        # The service answers a hand-over page whose link carries the callback.
        link = re.search(r'<a id="callback" href="([^"]+)"', page)
        callback = link.group(1).replace("&amp;", "&") if link else ""
        code = urllib.parse.parse_qs(urllib.parse.urlsplit(callback).query).get("code")
        if response.status != 200 or not code:
            raise RuntimeError("sign-in form: no code")
        response, _ = request("POST", "/api/mobile/v1/auth/desktop-session",
                              json.dumps({"code": code[0], "code_verifier": verifier,
                                          "device_id": device}),
                              {"Content-Type": "application/json"})
        for header, value in response.getheaders():
            if header.lower() == "set-cookie" and value.startswith("holmvik_session="):
                return value.split(";", 1)[0]
        raise RuntimeError(f"redeem: status {response.status}, no session")

    def add_cookie(self, home, data_dir, cookie):
        proc = subprocess.run([self.baseline, "add-cookie", "--data-dir", data_dir, "--host",
                               COMPANY_HOST], input=cookie + "\n", text=True,
                              env=self.env(home), capture_output=True, timeout=60)
        if proc.returncode != 0:
            raise RuntimeError("add-cookie failed: " + proc.stderr[-500:])

    def prepare(self):
        """Homes for the remembered start: the app's company is remembered by the app
        itself (a lookup through the start screen); the session cookie goes into each
        side's persistent cookie store the way the app stores it after a sign-in."""
        cookie = self.session_cookie()
        self.cookie = cookie
        self.app_home = self.new_home("app-workspace")
        run = self.run_app(self.app_home)
        try:
            self.app_marks = run.probe.marks() is not None
            self.lookup(run)
        finally:
            run.stop()
        self.add_cookie(self.app_home, self.app_home + "/data/holmvik", cookie)
        self.base_home = self.new_home("baseline-workspace")
        self.base_data = self.base_home + "/web"
        self.add_cookie(self.base_home, self.base_data, cookie)
        # Both sides load once, so that each run finds its caches as a later start would.
        for start in (lambda: self.run_app(self.app_home),
                      lambda: self.run_baseline("view", self.base_home, self.origin + "/",
                                                "--data-dir", self.base_data)):
            run = start()
            try:
                self.load_end(run)
                if not self.signed_in(run):
                    raise RuntimeError("the workspace does not show the signed-in account")
            finally:
                run.stop()

    def lookup(self, run, cold=False):
        """Milliseconds from pressing Continue to the sign-in step on screen.

        The address is typed in one go, then the bench waits 1 s, as a user finishing
        typing would, before it takes the time and presses Continue: what the app does
        ahead while the user types is not in the figure, as it is not in the user's wait.
        With the app's `signin-shown` mark (the wall time of the first frame that paints
        the sign-in step), the figure is that mark minus the press time, and the probe is
        asked only the cheap `marks` every 20 ms, so polling does not load the app's main
        thread. Without the mark (an app whose probe does not know it), the first `tree`
        answer showing the step, polled every 2 ms."""
        if not wait_until(lambda: shown(run.probe.call({"cmd": "tree"}), "email"), 30):
            raise RuntimeError("no start screen")
        if cold:
            evict(CA_FILES + [self.ca])
        if not run.probe.call({"cmd": "settext", "id": "email", "text": EMAIL}).get("ok"):
            raise RuntimeError("cannot type the address")
        use_mark = "signin-shown" in (run.probe.marks() or {})
        self.lookup_mark = use_mark
        time.sleep(1.0)
        start = now_ms()
        if not run.probe.call({"cmd": "activate", "id": "continue"}).get("ok"):
            raise RuntimeError("cannot press Continue")
        if use_mark:
            mark = wait_until(lambda: (run.probe.marks() or {}).get("signin-shown"), 20, 0.02)
            if mark is None:
                raise RuntimeError("the lookup did not reach the sign-in step")
            return mark - start
        if not wait_until(lambda: shown(run.probe.call({"cmd": "tree"}), "signin"), 20, 0.002):
            raise RuntimeError("the lookup did not reach the sign-in step")
        return now_ms() - start

    # -- the figures, one pair at a time

    def pair_start_screen(self, order):
        """P1 and P3s: the app's start screen, the empty window, the window with the start
        screen's widgets, and those widgets in a libadwaita window. Each from a fresh home:
        a first start."""
        use_marks = bool(self.app_marks)
        result = {}
        for side in order:
            home = self.new_home()
            if side == "app":
                run, widget = self.run_app(home), "email"
            elif side == "adwaita":
                run = Session.Run(self, [self.baseline_adw, "widgets"], home, "baseline-adw")
                widget = "email"
            else:
                run, widget = self.run_baseline(side, home), "email" if side == "widgets" else None
            try:
                frame = self.first_frame(run, widget, use_marks)
                time.sleep(self.args.settle)
                result[side] = (frame, pss_kb(run.pid))
            finally:
                run.stop()
        return result

    def pair_workspace(self, order):
        """P2, P3, P6, the growth over reloads and P5, from one remembered start of each
        side."""
        result = {}
        for side in order:
            if side == "app":
                run = self.run_app(self.app_home)
                notify = ("(() => { const t = performance.timeOrigin + performance.now();"
                          " new Notification('bench', { body: 'report' }); return t; })()")
            else:
                # "isolated": the bare view plus one empty script in an isolated script
                # world, the kind of world the app's bridge runs in. "navapi": the bare
                # view with the engine's Navigation API on, as the app has it.
                extra = {"isolated": ["--isolated-world"],
                         "navapi": ["--navigation-api"]}.get(side, [])
                run = self.run_baseline("view", self.base_home, self.origin + "/", "--data-dir",
                                        self.base_data, *extra)
                notify = ("(() => { const t = performance.timeOrigin + performance.now();"
                          " window.webkit.messageHandlers.benchNotify.postMessage('bench');"
                          " return t; })()")
            try:
                loaded = self.load_end(run)
                figures = {"p2": loaded - run.t0}
                # Where the time went: the launch until the page's navigation began
                # (process start, window, engine), and the page's own load after it.
                origin = run.probe.eval("performance.timeOrigin")
                if origin:
                    figures["p2_engine"] = origin - run.t0
                    figures["p2_page"] = loaded - origin
                if not self.signed_in(run):
                    raise RuntimeError(side + ": not signed in")
                sleep_until(loaded + self.args.settle * 1000)
                figures["p3"] = pss_kb(run.pid)
                figures["p3_by_process"] = pss_by_process(run.pid)
                if self.args.idle > 0:
                    # No input reaches either side after the load; the caret's blinking
                    # has stopped once the idle settle time is over.
                    sleep_until(loaded + self.args.idle_settle * 1000)
                    before = cpu_seconds(run.pid)
                    time.sleep(self.args.idle)
                    used = cpu_seconds(run.pid) - before
                    figures["p6"] = 100.0 * used / self.args.idle
                if self.args.reloads > 0:
                    start_pss = pss_kb(run.pid)
                    start_split = pss_by_process(run.pid)
                    for _ in range(self.args.reloads):
                        run.probe.eval("window.__benchReloading = true; location.reload(); 1")
                        self.load_end(run)
                    time.sleep(self.args.settle)
                    figures["growth"] = pss_kb(run.pid) - start_pss
                    # By process, and the anonymous part alone: mapped library pages
                    # are shared with whatever else runs, so their PSS moves with it.
                    end_split = pss_by_process(run.pid)
                    figures["growth_by_process"] = {
                        name: (end_split[name][0] - start_split.get(name, (0, 0))[0],
                               end_split[name][1] - start_split.get(name, (0, 0))[1])
                        for name in end_split}
                if self.args.push_states > 0:
                    # Same-document navigations, as a web app makes one per view it
                    # shows: the window's own process is weighed, where the engine
                    # keeps what it takes for each back-forward item.
                    before = own_pss_kb(run.pid)
                    run.probe.eval(f"for (let i = 0; i < {self.args.push_states}; i += 1)"
                                   " history.pushState({ i }, '', '?view=' + i); 1")
                    time.sleep(self.args.settle)
                    figures["push_growth"] = own_pss_kb(run.pid) - before
                figures["p5"] = self.notification_latency(run, notify)
                result[side] = figures
            finally:
                run.stop()
        return result

    def notification_latency(self, run, js):
        """Median milliseconds from the page's call to the server's Notify, over a few
        notifications after an unmeasured first one."""
        latencies = []
        for i in range(self.args.notifications + 1):
            with open(self.notify_log) as f:
                seen = len(f.readlines())
            sent = run.probe.eval(js)

            def arrived():
                with open(self.notify_log) as f:
                    lines = f.readlines()[seen:]
                calls = [json.loads(line) for line in lines if line.strip()]
                notified = [c for c in calls if c.get("method") == "Notify"]
                return notified[0]["t"] if notified else None

            at = wait_until(arrived, 5)
            if sent is None or at is None:
                return None
            if i > 0:
                latencies.append(at - sent)
            time.sleep(0.2)
        return statistics.median(latencies)

    def pair_lookup(self, order, cold=False):
        """One lookup of each side; `cold`: the CA files are dropped from the page cache
        first, so that each side reads them from the disk."""
        result = {}
        for side in order:
            if side == "app":
                run = self.run_app(self.new_home())
                try:
                    result[side] = self.lookup(run, cold)
                finally:
                    run.stop()
            else:
                if cold:
                    evict(CA_FILES + [self.ca])
                proc = subprocess.run([self.baseline, "lookup", EMAIL],
                                      env=self.env(self.new_home()), capture_output=True,
                                      text=True, timeout=30)
                if proc.returncode != 0:
                    raise RuntimeError("baseline lookup: " + proc.stderr[-300:])
                result[side] = float(proc.stdout.strip())
        return result


# What a lookup reads from disk on either side: the system's CA bundle and the demo CA.
CA_FILES = ["/etc/ssl/certs/ca-certificates.crt"]


def evict(paths):
    """Drops the files' pages from the page cache (only theirs: the machine is shared),
    so that the next read comes from the disk as on a first start after boot."""
    for path in paths:
        with contextlib.suppress(OSError):
            fd = os.open(path, os.O_RDONLY)
            try:
                os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
            finally:
                os.close(fd)


def sleep_until(epoch_ms):
    delay = (epoch_ms - now_ms()) / 1000.0
    if delay > 0:
        time.sleep(delay)


# ---------------------------------------------------------------- statistics


def summary(app, baseline, unit, goal, note=""):
    pairs = [(a, b) for a, b in zip(app, baseline) if a is not None and b is not None]
    out = {"app": None, "baseline": None, "ratio": None, "runs": len(pairs), "unit": unit,
           "goal": goal}
    if note:
        out["note"] = note
    if not pairs:
        alone = [x for x in app if x is not None]
        if alone:  # the baseline side failed: the app's own figure still counts
            out.update({"app": round(statistics.median(alone), 3),
                        "app_spread": [round(min(alone), 3), round(max(alone), 3)],
                        "app_values": [round(x, 3) for x in alone], "runs": len(alone)})
        return out
    a = [p[0] for p in pairs]
    b = [p[1] for p in pairs]
    ratios = [x / y for x, y in pairs if y > 0]
    out.update({
        "app": round(statistics.median(a), 3), "baseline": round(statistics.median(b), 3),
        "ratio": round(statistics.median(ratios), 3) if len(ratios) == len(pairs) else None,
        "app_spread": [round(min(a), 3), round(max(a), 3)],
        "baseline_spread": [round(min(b), 3), round(max(b), 3)],
        "app_values": [round(x, 3) for x in a], "baseline_values": [round(x, 3) for x in b],
    })
    if out["ratio"] is not None:
        out["ratio_spread"] = [round(min(ratios), 3), round(max(ratios), 3)]
    else:
        out["note"] = (note + "; " if note else "") + "no ratio: a baseline value is not positive"
    return out


def alternating(n):
    """Warm-up first (index 0, dropped), then A-B and B-A in turn."""
    return [i % 2 == 0 for i in range(n + 1)]


def measure(session, args, only):
    figures = {}
    pairs = args.pairs

    if only & {"p1", "p3s"}:
        log(f"== start screen: {pairs} pairs (+1 warm-up)")
        rows = []
        for i, forward in enumerate(alternating(pairs)):
            order = ["app", "empty", "widgets"] + (
                ["adwaita"] if os.path.exists(session.baseline_adw) else [])
            order = order if forward else order[::-1]
            r = session.pair_start_screen(order)
            log(f"  {'warm-up' if i == 0 else i}: " + ", ".join(
                f"{k} {v[0]:.0f} ms {v[1] / 1024:.0f} MB" for k, v in r.items()))
            if i > 0:
                rows.append(r)
        method = ("first-frame marks" if session.app_marks else
                  "first probe answer showing the widget laid out (the app has no first-frame "
                  "mark)")
        p1 = summary([r["app"][0] for r in rows], [r["widgets"][0] for r in rows], "ms",
                     "<= 1.10", "against the window with the start screen's widgets; " + method)
        if all("adwaita" in r for r in rows):
            p1["adwaita"] = summary([r["app"][0] for r in rows],
                                    [r["adwaita"][0] for r in rows], "ms",
                                    "report only",
                                    "against the same widgets in a libadwaita window")
        p1["empty"] = summary([r["app"][0] for r in rows], [r["empty"][0] for r in rows], "ms",
                              "report only")
        figures["p1"] = p1
        figures["p3s"] = summary([r["app"][1] / 1024 for r in rows],
                                 [r["empty"][1] / 1024 for r in rows], "MB", "<= 1.10",
                                 f"PSS {args.settle:g} s after the first frame")

    if only & {"p2", "p3", "p5", "p6", "reload_growth", "push_growth"}:
        log(f"== workspace: {pairs} pairs (+1 warm-up)")
        rows = []
        for i, forward in enumerate(alternating(pairs)):
            order = (["app", "baseline"] + (["isolated"] if args.isolated_world else [])
                     + (["navapi"] if args.navigation_api else []))
            r = session.pair_workspace(order if forward else order[::-1])
            log(f"  {'warm-up' if i == 0 else i}: " + "; ".join(
                f"{k} " + ", ".join(f"{n} {v:.1f}" if v is not None else f"{n} -"
                                    for n, v in f.items() if not isinstance(v, dict))
                for k, f in r.items()))
            if i > 0:
                rows.append(r)

        def column(side, key, scale=1.0):
            return [r[side].get(key) / scale if r[side].get(key) is not None else None
                    for r in rows]

        figures["p2"] = summary(column("app", "p2"), column("baseline", "p2"), "ms", "<= 1.00",
                                "launch to the workspace page's load event end")
        # The split at the page's time origin, when every side of every pair has one.
        split = all(r[side].get("p2_engine") is not None for r in rows for side in r)
        if split:
            figures["p2"]["engine"] = summary(column("app", "p2_engine"),
                                              column("baseline", "p2_engine"), "ms", "report only",
                                              "launch to the page's time origin")
            figures["p2"]["page"] = summary(column("app", "p2_page"), column("baseline", "p2_page"),
                                            "ms", "report only",
                                            "the page's time origin to its load event end")
        if args.navigation_api:
            figures["p2"]["navigation_api"] = summary(
                column("app", "p2"), column("navapi", "p2"), "ms", "report only",
                "against the bare view with the engine's Navigation API on")
            if split:
                figures["p2"]["page_navigation_api"] = summary(
                    column("app", "p2_page"), column("navapi", "p2_page"), "ms", "report only",
                    "the page's own load, against the bare view with the Navigation API on")
        figures["p3"] = summary(column("app", "p3", 1024), column("baseline", "p3", 1024), "MB",
                                "<= 0.75", f"PSS {args.settle:g} s after the load")

        def by_process(side):
            names = {n for r in rows for n in r[side].get("p3_by_process", {})}
            return {n: {"pss_mb": statistics.median(
                            r[side]["p3_by_process"].get(n, (0, 0))[0] / 1024 for r in rows),
                        "anon_mb": statistics.median(
                            r[side]["p3_by_process"].get(n, (0, 0))[1] / 1024 for r in rows),
                        "processes": max(r[side]["p3_by_process"].get(n, (0, 0, 0))[2]
                                         for r in rows)}
                    for n in sorted(names)}
        figures["p3"]["by_process"] = {"app": by_process("app"),
                                       "baseline": by_process("baseline")}
        if args.idle > 0:
            figures["p6"] = summary(column("app", "p6"), column("baseline", "p6"), "% of a core",
                                    "<= 1.00", f"CPU over {args.idle:g} s, from "
                                    f"{args.idle_settle:g} s after the load")
        if args.reloads > 0:
            figures["reload_growth"] = summary(
                column("app", "growth", 1024), column("baseline", "growth", 1024), "MB",
                "<= baseline", f"PSS after {args.reloads} reloads minus before")

            def growth_by_process(side):
                names = {n for r in rows for n in r[side].get("growth_by_process", {})}
                return {n: {"pss_mb": statistics.median(
                                r[side]["growth_by_process"].get(n, (0, 0))[0] / 1024
                                for r in rows),
                            "anon_mb": statistics.median(
                                r[side]["growth_by_process"].get(n, (0, 0))[1] / 1024
                                for r in rows)}
                        for n in sorted(names)}
            figures["reload_growth"]["by_process"] = {"app": growth_by_process("app"),
                                                      "baseline": growth_by_process("baseline")}
            if args.isolated_world:
                figures["reload_growth"]["isolated_world"] = summary(
                    column("app", "growth", 1024), column("isolated", "growth", 1024), "MB",
                    "report only", "against the bare view with one empty script in an "
                    "isolated script world")
                figures["reload_growth"]["by_process"]["isolated"] = growth_by_process("isolated")
        if args.isolated_world:
            figures["p3"]["isolated_world"] = summary(
                column("app", "p3", 1024), column("isolated", "p3", 1024), "MB", "report only",
                "against the bare view with one empty script in an isolated script world")
        if args.push_states > 0:
            figures["push_growth"] = summary(
                column("app", "push_growth", 1024), column("baseline", "push_growth", 1024),
                "MB", "<= baseline",
                f"PSS of the window's process after {args.push_states} history.pushState calls "
                "minus before")
        figures["p5"] = summary(column("app", "p5"), column("baseline", "p5"), "ms", "<= 50 ms",
                                "page call to the server's Notify; baseline: a page message "
                                "handler calling Notify directly")

    if "peers" in only:
        figures["peers"] = measure_peers(session, args)

    if "p4" in only:
        log(f"== company lookup: {pairs} pairs (+1 warm-up), warm and cold page cache in turn")
        rows = {False: [], True: []}
        for i, forward in enumerate(alternating(pairs)):
            for cold in (False, True):
                r = session.pair_lookup(["app", "baseline"] if forward else ["baseline", "app"],
                                        cold)
                log(f"  {'warm-up' if i == 0 else i} ({'cold' if cold else 'warm'}): app "
                    f"{r['app']:.1f} ms, baseline {r['baseline']:.1f} ms")
                if i > 0:
                    rows[cold].append(r)
        for cold, key in ((False, "p4"), (True, "p4_cold")):
            figures[key] = summary([r["app"] for r in rows[cold]],
                                   [r["baseline"] for r in rows[cold]], "ms", "<= 1.20",
                                   "app: Continue pressed to the sign-in step shown; baseline: "
                                   "one libcurl GET of the same address, same CA; "
                                   + ("the CA files dropped from the page cache before each"
                                      if cold else "the page cache as the machine has it"))
    return figures


PEER_FIGURES = [
    ("p2", "launch → the page's load event end", "ms"),
    ("pss", f"PSS of the process tree, at the end of the idle window", "MB"),
    ("anon", "anonymous PSS of the tree", "MB"),
    ("cpu", "CPU over the idle window", "% of a core"),
    ("switches", "context switches a minute, idle", "a minute"),
]
PEER_NAMES = {"app": "App", "baseline": "Bare WebKitGTK view",
              "chromium": "Chromium's app mode", "epiphany": "GNOME Web"}


def measure_peers(session, args):
    """Each side once a round, the order rotated a step each round, all in one run."""
    peers = session.peers
    sides = peers.sides()
    tools = {"wait_until": wait_until, "sleep_until": sleep_until, "tree": tree,
             "pss_by_process": pss_by_process, "email": EMAIL}
    log(f"== peers: {', '.join(sides)}; {args.peer_rounds} rounds, {args.peer_idle:g} s idle")
    rounds = []
    for i in range(args.peer_rounds):
        order = sides[i % len(sides):] + sides[:i % len(sides)]
        load = loadavg()[0]
        row = {"order": order, "load": load}
        for side in order:
            try:
                row[side] = peers.measure(side, tools, 5.0, args.peer_idle)
            except RuntimeError as error:
                log(f"  {side}: {error}")
                row[side] = None
        log(f"  {i + 1} (load {load:.2f}): " + "; ".join(
            f"{side} " + (", ".join(f"{k} {row[side][k]:.2f}" for k, _, _ in PEER_FIGURES
                                    if row[side][k] is not None) if row[side] else "failed")
            for side in order))
        rounds.append(row)
    out = {"sides": sides, "idle_seconds": args.peer_idle, "settle_seconds": 5.0,
           "rounds": len(rounds), "loads": [r["load"] for r in rounds], "figures": {},
           "signed_in": {side: [r[side]["signed_in"] if r.get(side) else None for r in rounds]
                         for side in sides}}
    for key, label, unit in PEER_FIGURES:
        entry = {"label": label, "unit": unit, "sides": {}, "ratio": {}}
        for side in sides:
            values = [r[side][key] for r in rounds if r.get(side) and r[side][key] is not None]
            if values:
                entry["sides"][side] = {"median": round(statistics.median(values), 3),
                                        "spread": [round(min(values), 3), round(max(values), 3)],
                                        "values": [round(v, 3) for v in values]}
        for side in sides:
            if side == "app":
                continue
            ratios = [r["app"][key] / r[side][key] for r in rounds
                      if r.get("app") and r.get(side) and r["app"][key] is not None
                      and r[side][key]]
            if ratios:
                entry["ratio"][side] = {"median": round(statistics.median(ratios), 3),
                                        "spread": [round(min(ratios), 3), round(max(ratios), 3)]}
        out["figures"][key] = entry
    # Per thread: the median over the rounds of each thread's share, the busiest first.
    out["threads"] = {}
    for side in sides:
        names = {n for r in rounds if r.get(side) for n in r[side]["threads"]}
        table = {}
        for name in names:
            cpu = [r[side]["threads"].get(name, {}).get("cpu_percent", 0.0)
                   for r in rounds if r.get(side)]
            sw = [r[side]["threads"].get(name, {}).get("switches_per_minute", 0.0)
                  for r in rounds if r.get(side)]
            table[name] = {"cpu_percent": round(statistics.median(cpu), 4),
                           "switches_per_minute": round(statistics.median(sw), 1)}
        out["threads"][side] = dict(sorted(table.items(),
                                           key=lambda kv: -kv[1]["cpu_percent"]))
    return out


def peers_markdown(peers):
    sides = peers["sides"]
    others = [s for s in sides if s != "app"]

    def fmt(v):
        return f"{v:.3f}" if abs(v) < 1 else (f"{v:.2f}" if abs(v) < 10 else f"{v:.0f}")

    head = (["Figure"] + [PEER_NAMES[s] for s in sides]
            + [f"App / {PEER_NAMES[s].split(' ')[0].lower() if s == 'baseline' else PEER_NAMES[s]}"
               for s in others])
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for key, _, unit in PEER_FIGURES:
        entry = peers["figures"][key]
        cells = [entry["label"]]
        for side in sides:
            v = entry["sides"].get(side)
            cells.append("n/a" if not v else
                         f"{fmt(v['median'])} {unit} ({fmt(v['spread'][0])}–{fmt(v['spread'][1])})")
        for side in others:
            r = entry["ratio"].get(side)
            cells.append("n/a" if not r else f"{r['median']:.2f}×")
        lines.append("| " + " | ".join(cells) + " |")
    lines.append("")
    for side in sides:
        busiest = list(peers["threads"].get(side, {}).items())[:5]
        parts = ", ".join(f"{name} {v['cpu_percent']:.3f} % ({v['switches_per_minute']:.0f}/min)"
                          for name, v in busiest)
        lines.append(f"Busiest threads idle, {PEER_NAMES[side]}: {parts}.")
    lines.append("")
    lines.append(f"Medians (min–max) over {peers['rounds']} rounds, each side once a round, "
                 f"the order rotated; idle window {peers['idle_seconds']:g} s from "
                 f"{peers['settle_seconds']:g} s after the load; load average at each round: "
                 + ", ".join(f"{x:.2f}" for x in peers["loads"]) + ".")
    return "\n".join(lines) + "\n"


LABELS = [
    ("p1", "P1 cold start, first frame (vs window with the same widgets)"),
    ("p1.adwaita", "P1 cold start, first frame (vs the same widgets in a libadwaita window)"),
    ("p1.empty", "P1 cold start, first frame (vs empty window)"),
    ("p2", "P2 remembered start, workspace loaded"),
    ("p2.engine", "P2, part: launch to the page's navigation start"),
    ("p2.page", "P2, part: navigation start to load end"),
    ("p2.navigation_api", "P2, against the bare view with the Navigation API on"),
    ("p2.page_navigation_api",
     "P2, part: navigation start to load end, against the bare view with the Navigation API on"),
    ("p3", "P3 PSS 5 s after the load, process tree"),
    ("p3.isolated_world", "P3, against the bare view with an isolated script world"),
    ("reload_growth", "PSS growth over 20 reloads"),
    ("push_growth", "PSS growth of the window's process over 100 history.pushState calls"),
    ("reload_growth.isolated_world",
     "PSS growth over 20 reloads, against the bare view with an isolated script world"),
    ("p4", "P4 company lookup (vs libcurl GET), warm page cache"),
    ("p4_cold", "P4 company lookup (vs libcurl GET), CA files read from the disk"),
    ("p5", "P5 notification latency"),
    ("p6", "P6 idle CPU, workspace open"),
    ("p3s", "P3s PSS on the start screen (vs empty window)"),
]


def markdown(figures, meta):
    def fmt(v):
        if v is None:
            return "n/a"
        return f"{v:.2f}" if abs(v) < 10 else f"{v:.0f}"

    lines = ["| Figure | App | Baseline | Ratio (pair median) | Goal | Pairs |",
             "|---|---|---|---|---|---|"]
    for key, label in LABELS:
        part = figures
        for k in key.split("."):
            part = (part or {}).get(k)
        if part is None:
            continue
        label = label.replace("20 reloads", f"{meta['reloads']} reloads").replace(
            "5 s", f"{meta['settle']:g} s")
        unit = part["unit"]
        cell = (lambda side: "n/a" if part.get(side) is None else f"{fmt(part[side])} {unit} "
                f"({fmt(part[side + '_spread'][0])}–{fmt(part[side + '_spread'][1])})")
        ratio = "n/a" if part.get("ratio") is None else (
            f"{part['ratio']:.2f}× ({part['ratio_spread'][0]:.2f}–{part['ratio_spread'][1]:.2f})")
        lines.append(f"| {label} | {cell('app')} | {cell('baseline')} | {ratio} | "
                     f"{part['goal']} | {part['runs']} |")
    lines.append("")
    split = (figures.get("p3") or {}).get("by_process")
    if split:
        for side in ("app", "baseline"):
            parts = ", ".join(f"{name}{' ×%d' % v['processes'] if v.get('processes', 1) > 1 else ''}"
                              f" {v['pss_mb']:.0f} MB ({v['anon_mb']:.0f} MB anonymous)"
                              for name, v in split[side].items())
            lines.append(f"P3 by process, {side}: {parts}.")
        lines.append("")
    growth = (figures.get("reload_growth") or {}).get("by_process")
    if growth:
        for side in growth:
            parts = ", ".join(f"{name} {v['pss_mb']:+.1f} MB ({v['anon_mb']:+.1f} MB anonymous)"
                              for name, v in growth[side].items()
                              if abs(v["pss_mb"]) >= 0.05 or abs(v["anon_mb"]) >= 0.05)
            who = "baseline with an isolated script world" if side == "isolated" else side
            lines.append(f"Growth over the reloads by process, {who}: {parts}.")
        lines.append("")
    if figures.get("peers"):
        lines.append(peers_markdown(figures["peers"]))
    lines.append(f"Medians with (min–max) over the pairs. Machine: {meta['cpus']} cores, load "
                 f"average {meta['load_start'][0]:.2f} at the start and "
                 f"{meta['load_end'][0]:.2f} at the end; {meta['mode']} mode, "
                 f"{meta['date']}.")
    return "\n".join(lines) + "\n"


# ---------------------------------------------------------------- main


def ensure_tools():
    missing = [pkg for tool, pkg in (("Xvfb", "xvfb"), ("dbus-daemon", "dbus"),
                                     ("xauth", "xauth")) if not shutil.which(tool)]
    if missing:
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        subprocess.run(sudo + ["apt-get", "install", "-y", "--no-install-recommends", *missing],
                       check=True)


def build(args):
    build_dir = os.path.abspath(args.build)
    if args.no_build:
        return build_dir
    configure = ["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja",
                 "-DCMAKE_BUILD_TYPE=Release", "-DHOLMVIK_WERROR=OFF", "-DHOLMVIK_TESTS=OFF",
                 "-DHOLMVIK_GTK=ON", "-DHOLMVIK_TEST_PROBE=ON"]  # the app answers the probe
    if shutil.which("ccache"):
        configure.append("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
    subprocess.run(configure, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j2", "--target", "holmvik-demo",
                    "holmvik-service", "holmvik-baseline", "holmvik-baseline-adw"], check=True)
    return build_dir


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--quick", action="store_true",
                        help="3 pairs, short settle and idle windows, 5 reloads")
    parser.add_argument("--build", default=os.path.join(ROOT, "build-compare"))
    parser.add_argument("--no-build", action="store_true", help="use the build as it is")
    parser.add_argument("--pairs", type=int)
    parser.add_argument("--only", help="comma-separated figures: p1,p2,p3,p3s,p4,p5,p6,"
                        "reload_growth,push_growth,peers")
    parser.add_argument("--renderer", default="cairo",
                        help="GSK_RENDERER for both sides ('' keeps GTK's choice)")
    parser.add_argument("--out", default=os.path.join(ROOT, "bench", "results"))
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    parser.add_argument("--reloads", type=int, help="reloads for the growth figure "
                        "(default 20; 5 with --quick; 0 leaves it out)")
    parser.add_argument("--isolated-world", action="store_true",
                        help="also run the bare view with one empty script in an isolated "
                        "script world, as a third side of the workspace figures")
    parser.add_argument("--navigation-api", action="store_true",
                        help="also run the bare view with the engine's Navigation API on, as "
                        "a further side of the workspace figures")
    parser.add_argument("--push-states", type=int, default=100,
                        help="history.pushState calls for the push_growth figure (0 leaves "
                        "it out)")
    parser.add_argument("--idle-window", type=float,
                        help="seconds of idle CPU measured (default 30; 5 with --quick)")
    parser.add_argument("--peer-rounds", type=int,
                        help="rounds of the side-by-side with Chromium and GNOME Web "
                        "(default 3; 1 with --quick)")
    parser.add_argument("--peer-idle", type=float,
                        help="seconds of the peers' idle window (default 60; 10 with --quick)")
    args = parser.parse_args()
    quick = args.quick
    args.pairs = args.pairs or (3 if quick else 7)
    args.settle = 2.0 if quick else 5.0
    args.idle_settle = 5.0 if quick else 30.0
    args.idle = args.idle_window or (5.0 if quick else 30.0)
    args.reloads = args.reloads if args.reloads is not None else (5 if quick else 20)
    args.notifications = 3 if quick else 5
    args.peer_rounds = args.peer_rounds or (1 if quick else 3)
    args.peer_idle = args.peer_idle or (10.0 if quick else 60.0)
    only = set((args.only or "p1,p2,p3,p3s,p4,p5,p6,reload_growth,push_growth,peers").split(","))

    ensure_tools()
    build_dir = build(args)
    meta = {"mode": "quick" if quick else "full", "pairs": args.pairs, "cpus": os.cpu_count(),
            "load_start": loadavg(), "settle": args.settle, "reloads": args.reloads,
            "date": time.strftime("%Y-%m-%d %H:%M %Z"),
            "command": " ".join(["bench/compare.py"] + sys.argv[1:]),
            "renderer": args.renderer}
    session = Session(build_dir, args)
    try:
        session.start()
        log("== preparing the remembered start (sign-in, company, cookies)")
        session.prepare()
        session.peers = peer_programs.Peers(session, COMPANY_HOST)
        if "peers" in only:
            log("== preparing the peers: " + (", ".join(session.peers.found) or "none installed"))
            session.peers.prepare(session.cookie, wait_until,
                                  Session.LOAD_END % json.dumps(session.origin))
        figures = measure(session, args, only)
    finally:
        session.stop()
    meta["load_end"] = loadavg()
    meta["app_first_frame_mark"] = bool(session.app_marks)
    meta["app_signin_shown_mark"] = bool(session.lookup_mark)
    table = markdown(figures, meta)
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "latest.json"), "w") as f:
        json.dump(dict(figures, machine=meta), f, indent=2, ensure_ascii=False)
        f.write("\n")
    with open(os.path.join(args.out, "latest.md"), "w") as f:
        f.write(f"    {meta['command']}\n\n" + table)
    print(table)


if __name__ == "__main__":
    main()
