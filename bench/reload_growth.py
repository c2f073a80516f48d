#!/usr/bin/env python3
"""The web process's memory reload by reload, for the app and for the bare view with
one of the app's settings at a time: where the growth over reloads comes from.

    bench/reload_growth.py                      # every side, 2 rounds, 20 reloads
    bench/reload_growth.py --sides app,bare,isolated --rounds 3 --idle 60

Each side starts from the remembered workspace (as bench/compare.py prepares it), waits
--idle seconds after the load (the growth shows only after the page has been idle for a
while), then reloads --reloads times and reads the web process's anonymous resident
memory (smaps_rollup) before the first reload, after each one, and --settle seconds
after the last. Sides run side by side, each in a home of its own; anonymous pages are
the process's own, so a neighbour does not move them. Writes the series to
bench/results/reload-growth.json and prints the table.
"""

import argparse
import json
import os
import shutil
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare  # noqa: E402

# Side name: the bare view's switches (None: the app).
SIDES = {
    "app": None,
    "bare": [],
    "navapi": ["--navigation-api"],
    "memory": ["--app-memory-settings"],
    "page-script": ["--page-world-script"],
    "isolated": ["--isolated-world"],
    "isolated-top": ["--isolated-world", "--top-frame-only"],
}


def web_anon_kb(pid):
    total = 0
    for p in compare.tree(pid):
        try:
            with open(f"/proc/{p}/comm") as f:
                if not f.read().startswith("WebKitWebProces"):
                    continue
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss_Anon:"):
                        total += int(line.split()[1])
        except OSError:
            continue
    return total


def one_side(session, side, home, args, out):
    if SIDES[side] is None:
        run = session.run_app(session.app_home)
    else:
        run = session.run_baseline("view", home, session.origin + "/", "--data-dir",
                                   home + "/web", *SIDES[side])
    try:
        loaded = session.load_end(run)
        compare.sleep_until(loaded + args.idle * 1000)
        series = [web_anon_kb(run.pid)]
        for _ in range(args.reloads):
            run.probe.eval("window.__benchReloading = true; location.reload(); 1")
            session.load_end(run)
            series.append(web_anon_kb(run.pid))
        time.sleep(args.settle)
        series.append(web_anon_kb(run.pid))
        out[side] = series
    finally:
        run.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--sides", default=",".join(SIDES))
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--reloads", type=int, default=20)
    parser.add_argument("--idle", type=float, default=60.0)
    parser.add_argument("--settle", type=float, default=5.0)
    parser.add_argument("--build", default=os.path.join(compare.ROOT, "build-compare"))
    parser.add_argument("--out", default=os.path.join(compare.ROOT, "bench", "results"))
    args = parser.parse_args()
    sides = args.sides.split(",")
    for side in sides:
        if side not in SIDES:
            parser.error(f"unknown side {side}; known: {', '.join(SIDES)}")
    cargs = argparse.Namespace(renderer="cairo", keep=False, settle=args.settle)
    session = compare.Session(args.build, cargs)
    rounds = []
    try:
        session.start()
        session.prepare()
        for r in range(args.rounds):
            out, threads = {}, []
            for side in sides:
                home = session.new_home()
                shutil.copytree(session.base_home, home, dirs_exist_ok=True)
                threads.append(threading.Thread(target=one_side,
                                                args=(session, side, home, args, out)))
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            rounds.append(out)
            compare.log(f"round {r + 1}: " + "; ".join(
                f"{s} +{(v[-1] - v[0]) / 1024:.1f} MB" for s, v in out.items()))
    finally:
        session.stop()
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "reload-growth.json"), "w") as f:
        json.dump({"args": vars(args), "load": compare.loadavg(), "rounds": rounds}, f, indent=1)
        f.write("\n")
    early, middle = min(5, args.reloads), min(10, args.reloads)
    print(f"| Side | before (MB) | after {early} reloads | after {middle} | after {args.reloads} "
          f"| {args.settle:g} s later | growth |")
    print("|---|---|---|---|---|---|---|")
    for side in sides:
        runs = [r[side] for r in rounds if side in r]
        if not runs:
            continue

        def at(i):
            return statistics.median(s[i] / 1024 for s in runs)
        print(f"| {side} | {at(0):.1f} | {at(early):.1f} | "
              f"{at(middle):.1f} | {at(args.reloads):.1f} | {at(-1):.1f} | "
              f"+{statistics.median((s[-1] - s[0]) / 1024 for s in runs):.1f} "
              f"({min((s[-1] - s[0]) / 1024 for s in runs):.1f}–"
              f"{max((s[-1] - s[0]) / 1024 for s in runs):.1f}) |")


if __name__ == "__main__":
    main()
