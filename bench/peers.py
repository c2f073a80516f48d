"""The programs a user could run instead of the app, side by side with it.

Chromium's app mode (`chromium --app=URL --user-data-dir=DIR`) and GNOME Web
(`epiphany --profile=DIR URL`), each signed in to the same demo workspace: the
demo's CA is trusted the way each program trusts a CA (an NSS database in
Chromium's home; for GNOME Web, whose engine reads the system bundle, the bundle
with the CA added, bound over the system's in a private mount namespace), and the
session cookie is put into each one's own cookie store before the measured
starts. Everything stays on loopback: other addresses go to a proxy that is not
there, and Chromium's background services are off.

Chromium refuses to run as root without giving up its sandbox, so when the bench
runs as root it runs Chromium as an ordinary user id in a user namespace of its
own, which keeps the sandbox as a user would have it.
"""

import contextlib
import json
import os
import select
import shutil
import signal
import subprocess
import time

# Every address that is not loopback goes to a port where nothing listens.
NOWHERE_PROXY = "http://127.0.0.1:9"


def installed():
    return {name: shutil.which(name) for name in ("chromium", "epiphany")
            if shutil.which(name)}


# ---------------------------------------------------------------- per-thread counters


def thread_counters(pids):
    """{(process name, thread name): [cpu ns, context switches, threads]} over the pids'
    live threads, and the same per thread id for a later difference."""
    by_tid = {}
    for pid in pids:
        with contextlib.suppress(OSError):
            with open(f"/proc/{pid}/comm") as f:
                process = f.read().strip()
            for tid in os.listdir(f"/proc/{pid}/task"):
                base = f"/proc/{pid}/task/{tid}"
                with contextlib.suppress(OSError, ValueError, IndexError):
                    with open(base + "/schedstat") as f:
                        cpu = int(f.read().split()[0])
                    switches = 0
                    with open(base + "/status") as f:
                        for line in f:
                            if line.startswith(("voluntary_ctxt_switches",
                                                "nonvoluntary_ctxt_switches")):
                                switches += int(line.split()[1])
                    with open(base + "/comm") as f:
                        name = f.read().strip()
                    by_tid[int(tid)] = (process, name, cpu, switches)
    return by_tid


def idle_threads(before, after, seconds):
    """Per (process, thread) name: % of a core and context switches a minute over the
    window, from two thread_counters() samples; a thread born inside counts from zero."""
    table = {}
    for tid, (process, name, cpu, switches) in after.items():
        old = before.get(tid)
        cpu0, sw0 = (old[2], old[3]) if old and old[:2] == (process, name) else (0, 0)
        entry = table.setdefault(f"{process}/{name}", [0.0, 0.0, 0])
        entry[0] += (cpu - cpu0) / 1e9 / seconds * 100.0
        entry[1] += (switches - sw0) * 60.0 / seconds
        entry[2] += 1
    return {k: {"cpu_percent": round(v[0], 4), "switches_per_minute": round(v[1], 1),
                "threads": v[2]} for k, v in table.items()}


# ---------------------------------------------------------------- Chromium over its pipe


class DevToolsPipe:
    """Chromium's DevTools protocol over --remote-debugging-pipe (fd 3 in, fd 4 out):
    how the bench reads the page's own navigation timing, as it does over the app's
    probe."""

    def __init__(self, argv, env, log):
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()
        shell = (f'exec "$@" 3<&{to_chrome_r} 4>&{from_chrome_w} '
                 f'{to_chrome_r}<&- {from_chrome_w}>&-')
        self.t0 = time.time() * 1000.0
        self.proc = subprocess.Popen(argv[:-1] + ["bash", "-c", shell, "bash"] + argv[-1],
                                     env=env, stdout=log, stderr=log, start_new_session=True,
                                     pass_fds=(to_chrome_r, from_chrome_w))
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.buffer = b""
        self.next_id = 0
        self.session = None

    @property
    def pid(self):
        return self.proc.pid

    def call(self, method, params=None, session=None, timeout=15):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_chrome, json.dumps(message).encode() + b"\0")
        end = time.monotonic() + timeout
        while True:
            while b"\0" in self.buffer:
                raw, self.buffer = self.buffer.split(b"\0", 1)
                answer = json.loads(raw)
                if answer.get("id") == self.next_id:
                    return answer
            if time.monotonic() > end:
                raise RuntimeError(f"chromium: no answer to {method}")
            ready, _, _ = select.select([self.from_chrome], [], [], 0.5)
            if ready:
                chunk = os.read(self.from_chrome, 65536)
                if not chunk:
                    raise RuntimeError("chromium closed its pipe")
                self.buffer += chunk

    def eval(self, js):
        """The expression's value in the app window's page, or None."""
        if self.session is None:
            targets = self.call("Target.getTargets").get("result", {}).get("targetInfos", [])
            pages = [t for t in targets if t.get("type") == "page"]
            if not pages:
                return None
            attached = self.call("Target.attachToTarget",
                                 {"targetId": pages[0]["targetId"], "flatten": True})
            self.session = attached.get("result", {}).get("sessionId")
            if self.session is None:
                return None
        answer = self.call("Runtime.evaluate", {"expression": js, "returnByValue": True},
                           self.session)
        return answer.get("result", {}).get("result", {}).get("value")

    def stop(self):
        with contextlib.suppress(Exception):
            self.call("Browser.close", timeout=5)
        with contextlib.suppress(subprocess.TimeoutExpired):
            self.proc.wait(10)
        with contextlib.suppress(ProcessLookupError):
            os.killpg(self.proc.pid, signal.SIGKILL)
        with contextlib.suppress(subprocess.TimeoutExpired):
            self.proc.wait(5)
        for fd in (self.to_chrome, self.from_chrome):
            with contextlib.suppress(OSError):
                os.close(fd)


class Peers:
    def __init__(self, session, company_host):
        self.s = session
        self.company_host = company_host
        self.found = installed()
        self.chromium_home = None
        self.epiphany_home = None

    # -- Chromium

    def chromium_argv(self, home, url):
        argv = [self.found["chromium"], f"--user-data-dir={home}/chromium",
                "--no-first-run", "--no-default-browser-check", "--password-store=basic",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-domain-reliability", "--no-pings",
                "--disable-features=MediaRouter,OptimizationHints,Translate",
                f"--proxy-server={NOWHERE_PROXY}", "--remote-debugging-pipe"]
        argv += [f"--app={url}"] if url else ["about:blank"]
        wrap = []
        if os.geteuid() == 0:
            wrap = ["unshare", "--user", "--map-user=1000", "--map-group=1000", "--"]
        # The last item is the program's own argv, run by DevToolsPipe's shell.
        return wrap + [argv]

    def run_chromium(self, url):
        home = self.chromium_home
        log = open(os.path.join(self.s.tmp, "chromium.log"), "a")
        return DevToolsPipe(self.chromium_argv(home, url), self.s.env(home), log)

    def prepare_chromium(self, cookie):
        home = self.s.new_home("chromium")
        self.chromium_home = home
        nss = os.path.join(home, ".pki", "nssdb")
        os.makedirs(nss, exist_ok=True)
        subprocess.run(["certutil", "-N", "-d", "sql:" + nss, "--empty-password"], check=True,
                       capture_output=True)
        subprocess.run(["certutil", "-A", "-d", "sql:" + nss, "-n", "holmvik-demo", "-t", "C,,",
                        "-i", self.s.ca], check=True, capture_output=True)
        name, value = cookie.split("=", 1)
        run = self.run_chromium(None)
        try:
            answer = run.call("Storage.setCookies", {"cookies": [{
                "name": name, "value": value, "domain": self.company_host, "path": "/",
                "secure": True, "httpOnly": True, "sameSite": "Lax",
                "expires": time.time() + 7 * 86400}]})
            if "error" in answer:
                raise RuntimeError("chromium cookie: " + json.dumps(answer["error"]))
        finally:
            run.stop()

    # -- GNOME Web

    def prepare_epiphany(self, cookie):
        home = self.s.new_home("epiphany")
        self.epiphany_home = home
        profile = os.path.join(home, "profile")
        os.makedirs(profile, exist_ok=True)
        store = os.path.join(home, "cookie-maker")
        self.s.add_cookie(home, store, cookie)
        shutil.copy(os.path.join(store, "webkit", "cookies.sqlite"),
                    os.path.join(profile, "cookies.sqlite"))
        bundle = os.path.join(home, "ca-bundle.crt")
        with open(bundle, "w") as out:
            for part in ("/etc/ssl/certs/ca-certificates.crt", self.s.ca):
                with open(part) as f:
                    out.write(f.read().rstrip("\n") + "\n")
        # GNOME's proxy settings, read by the engine's network process: nothing but
        # loopback leaves.
        settings = os.path.join(home, "config", "glib-2.0", "settings")
        os.makedirs(settings, exist_ok=True)
        with open(os.path.join(settings, "keyfile"), "w") as f:
            f.write("[system/proxy]\nmode='manual'\n"
                    "ignore-hosts=['localhost', '*.localhost', '127.0.0.0/8', '::1']\n"
                    "[system/proxy/http]\nhost='127.0.0.1'\nport=9\n"
                    "[system/proxy/https]\nhost='127.0.0.1'\nport=9\n"
                    # Each start opens the workspace alone, as a launcher would.
                    "[org/gnome/epiphany]\nrestore-session-policy='never'\n")

    def run_epiphany(self, url):
        home = self.epiphany_home
        env = dict(self.s.env(home), GSETTINGS_BACKEND="keyfile")
        bundle = os.path.join(home, "ca-bundle.crt")
        mount = f'mount --bind "{bundle}" /etc/ssl/certs/ca-certificates.crt && exec "$@"'
        argv = ["unshare", "--user", "--map-current-user", "--mount", "--", "sh", "-c", mount,
                "sh", self.found["epiphany"], f"--profile={home}/profile", url]
        log = open(os.path.join(self.s.tmp, "epiphany.log"), "a")
        t0 = time.time() * 1000.0
        proc = subprocess.Popen(argv, env=env, stdout=log, stderr=log, start_new_session=True)
        return proc, t0

    def prepare(self, cookie, wait_until, load_end_js):
        """The homes, then one unmeasured start of each, so that each measured start
        finds its caches as a later start would (as the app's and the bare view's do)."""
        if "chromium" in self.found:
            self.prepare_chromium(cookie)
            run = self.run_chromium(self.s.origin + "/")
            try:
                if wait_until(lambda: run.eval(load_end_js), 60, 0.05) is None:
                    raise RuntimeError("chromium: the workspace did not load; see chromium.log")
            finally:
                run.stop()
        if "epiphany" in self.found:
            self.prepare_epiphany(cookie)
            proc, _ = self.run_epiphany(self.s.origin + "/")
            time.sleep(8)
            with contextlib.suppress(ProcessLookupError):
                os.killpg(proc.pid, signal.SIGTERM)
            with contextlib.suppress(subprocess.TimeoutExpired):
                proc.wait(10)
            with contextlib.suppress(ProcessLookupError):
                os.killpg(proc.pid, signal.SIGKILL)

    # -- one side of a round

    SIDES = ("app", "baseline", "chromium", "epiphany")

    def sides(self):
        return [side for side in self.SIDES
                if side in ("app", "baseline") or side in self.found]

    def measure(self, side, tools, settle, idle):
        """One start of `side`: launch to the page's load end (none for GNOME Web, which
        the bench cannot ask), then the per-thread CPU and context switches over `idle`
        seconds from `settle` seconds after the load, then the tree's PSS."""
        s = self.s
        t0 = time.time() * 1000.0
        loaded = None
        signed_in = None
        stop = None
        if side in ("app", "baseline"):
            run = (s.run_app(s.app_home) if side == "app" else
                   s.run_baseline("view", s.base_home, s.origin + "/", "--data-dir",
                                  s.base_data))
            t0, pid, stop = run.t0, run.pid, run.stop
            loaded = s.load_end(run)
            signed_in = s.signed_in(run)
        elif side == "chromium":
            run = self.run_chromium(s.origin + "/")
            t0, pid, stop = run.t0, run.pid, run.stop
            js = s.LOAD_END % json.dumps(s.origin)
            loaded = tools["wait_until"](lambda: run.eval(js), 60, 0.02)
            if loaded is None:
                run.stop()
                raise RuntimeError("chromium: the workspace did not finish loading")
            account = run.eval("document.getElementById('account')?.textContent ?? null")
            signed_in = bool(account) and tools["email"] in account
        else:
            proc, t0 = self.run_epiphany(s.origin + "/")
            pid = proc.pid

            def stop():
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(proc.pid, signal.SIGTERM)
                with contextlib.suppress(subprocess.TimeoutExpired):
                    proc.wait(10)
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(proc.pid, signal.SIGKILL)
                with contextlib.suppress(subprocess.TimeoutExpired):
                    proc.wait(5)
        try:
            # GNOME Web's load is not seen from outside: its window starts the same
            # settle time after the launch plus 5 s.
            start = (loaded if loaded is not None else t0 + 5000.0) + settle * 1000.0
            tools["sleep_until"](start)
            tree = tools["tree"]
            before = thread_counters(tree(pid))
            time.sleep(idle)
            pids = tree(pid)
            threads = idle_threads(before, thread_counters(pids), idle)
            split = tools["pss_by_process"](pid)
            return {
                "p2": None if loaded is None else loaded - t0,
                "signed_in": signed_in,
                "pss": sum(v[0] for v in split.values()) / 1024,
                "anon": sum(v[1] for v in split.values()) / 1024,
                "cpu": sum(t["cpu_percent"] for t in threads.values()),
                "switches": sum(t["switches_per_minute"] for t in threads.values()),
                "threads": threads,
                "processes": sum(v[2] for v in split.values()),
            }
        finally:
            stop()
