#!/usr/bin/python3
"""The comparison kit's runner (bench.py of the performance anchors) with the engine's bunnymark added.

  engine_bench.py --kit DIR [--engine PATH] [--baseline PATH] [--tag TAG] matrix [--reps 3]
                 [--ns 1000,10000,50000]
                 [--configs A-draw-offscreen,B-offscreen,E-sprite-offscreen,E-object-offscreen]
  engine_bench.py --kit DIR [--tag TAG] report

DIR is a writable copy of the kit with gl/bunnymark_gl built (see bench/README.md). The kit's runner is used
as it is, with two additions: the engine configurations, and a page-fault probe (swapprobe.c, preloaded into
every program) that counts minor faults per frame over the same presented frames in all three programs.
The engine runs in two modes: E-sprite-offscreen draws every bunny with one Sprite (no objects),
E-object-offscreen keeps one object per bunny (Transform and Sprite component under the scene root) and draws
them through the update and render passes. --baseline names a second build of bench_bunnymark (an earlier
commit), run as E0-sprite-offscreen and E0-object-offscreen in the same interleaved runs, for before/after
figures. Results are JSON lines in DIR/results/TAG.jsonl.
"""
import argparse, json, math, os, statistics, subprocess, sys, tempfile, time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
QUADS_PER_DRAW = 682  # 8192 index bytes / 12 bytes of indices per quad

# Faults are counted from the end of the warm-up to 10 frames before the end, so every program is still
# drawing when the count closes.
PROBE_FROM, PROBE_TO = 60, 350


def load_kit(kit):
    sys.path.insert(0, kit)
    import bench
    return bench


ENGINE_MODES = ["sprite", "object"]
ENGINE_CONFIGS = [f"{build}-{mode}-offscreen" for mode in ENGINE_MODES for build in ("E0", "E")]


def engine_configs(engine, baseline, kit):
    gl = os.path.join(kit, "gl")
    sprite = os.path.join(gl, "bunny.rgba")

    def config(binary, mode):
        return (lambda n, o: [binary, f"mode={mode}", f"n={n}", f"sprite={sprite}", f"out={o}"],
                {"SDL_VIDEODRIVER": "offscreen"}, gl)
    configs = {}
    for mode in ENGINE_MODES:
        configs[f"E-{mode}-offscreen"] = config(engine, mode)
        if baseline:
            configs[f"E0-{mode}-offscreen"] = config(baseline, mode)
    return configs


def build_probe(kit):
    probe = os.path.join(kit, "swapprobe.so")
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", probe, os.path.join(HERE, "swapprobe.c"), "-ldl"],
                   check=True)
    return probe


def make_run_one(bench, probe, tag):
    """bench.run_one with the probe preloaded and its figure added to the record."""
    def run_one(config, n, extra_env=None, tag_unused="matrix"):
        build, env_extra, cwd = bench.ALL_CONFIGS[config]
        fd, out = tempfile.mkstemp(prefix="bm-", suffix=".json", dir=bench.RES)
        os.close(fd)
        os.unlink(out)
        fd, probe_out = tempfile.mkstemp(prefix="probe-", suffix=".json", dir=bench.RES)
        os.close(fd)
        env = dict(os.environ, **env_extra, **(extra_env or {}), LD_PRELOAD=probe, SWAPPROBE_OUT=probe_out,
                   SWAPPROBE_FROM=str(PROBE_FROM), SWAPPROBE_TO=str(PROBE_TO))
        la = bench.loadavg()
        t = time.time()
        p = subprocess.run(build(n, out), cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           text=True, timeout=1800)
        rec = {"config": config, "n": n, "tag": tag, "rc": p.returncode, "loadavg1_before": la,
               "loadavg1_after": bench.loadavg(), "wall_s": round(time.time() - t, 2), "started": t,
               "env": {**env_extra, **(extra_env or {})}}
        try:
            with open(out) as f:
                rec.update(json.loads(f.read().strip().splitlines()[-1]))
            os.unlink(out)
        except (OSError, ValueError, IndexError):
            rec["error"] = (p.stdout[-2000:] + p.stderr[-2000:])
        try:
            with open(probe_out) as f:
                rec.update(json.loads(f.read()))
        except (OSError, ValueError):
            pass
        os.unlink(probe_out)
        with open(os.path.join(bench.RES, f"{tag}.jsonl"), "a") as f:
            f.write(json.dumps(rec) + "\n")
        print(f"{config:22s} n={n:6d} rc={p.returncode} mean={rec.get('mean_ms', float('nan')):8.3f} ms "
              f"faults/frame={rec.get('probe_minflt_per_frame', float('nan')):7.1f} load={la:.2f}", flush=True)
        return rec
    return run_one


def report(bench, tag):
    with open(os.path.join(bench.RES, f"{tag}.jsonl")) as f:
        recs = [json.loads(l) for l in f if l.strip()]
    recs = [r for r in recs if "mean_ms" in r]

    def runs(config, n):
        return [r for r in recs if r["config"] == config and r["n"] == n]

    def med(values):
        return statistics.median(values) if values else float("nan")

    def ratios(config, other, n, field="mean_ms"):
        # Ratio of each engine run to the anchor run of the same repetition (runs are interleaved).
        mine, theirs = runs(config, n), runs(other, n)
        return [a[field] / b[field] for a, b in zip(mine, theirs)]

    print("| engine build | N | framework A ms | raw B ms | engine ms | engine / A | engine / B "
          "| CPU engine / A | CPU engine / B | faults per frame A / B / engine | engine main-thread CPU ms "
          "| draw calls per frame (limit) | runs |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|---|---:|")
    for config in ENGINE_CONFIGS:
        for n in sorted({r["n"] for r in recs}):
            a, b, e = runs("A-draw-offscreen", n), runs("B-offscreen", n), runs(config, n)
            if not e:
                continue
            faults = " / ".join(f"{med([r.get('probe_minflt_per_frame', float('nan')) for r in x]):.1f}"
                                for x in (a, b, e))
            print(f"| {config} | {n:,} | {med([r['mean_ms'] for r in a]):.2f} | {med([r['mean_ms'] for r in b]):.2f} "
                  f"| {med([r['mean_ms'] for r in e]):.2f} | {med(ratios(config, 'A-draw-offscreen', n)):.2f} "
                  f"| {med(ratios(config, 'B-offscreen', n)):.2f} "
                  f"| {med(ratios(config, 'A-draw-offscreen', n, 'cpu_ms_per_frame')):.2f} "
                  f"| {med(ratios(config, 'B-offscreen', n, 'cpu_ms_per_frame')):.2f} | {faults} "
                  f"| {med([r['main_thread_cpu_ms_per_frame'] for r in e]):.2f} "
                  f"| {med([r['draw_calls_per_frame'] for r in e]):.0f} ({math.ceil(n / QUADS_PER_DRAW)}) | {len(e)} |")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kit", required=True)
    ap.add_argument("--engine", default=os.path.join(REPO, "build-bench", "bench", "bench_bunnymark"))
    ap.add_argument("--baseline")
    ap.add_argument("--tag", default="engine")
    ap.add_argument("cmd", choices=["matrix", "report"])
    ap.add_argument("--reps", type=int, default=3)
    ap.add_argument("--ns", default="1000,10000,50000")
    ap.add_argument("--configs", help="default: the anchors, the engine's modes and, with --baseline, the "
                    "baseline's modes")
    a = ap.parse_args()
    kit = os.path.abspath(a.kit)
    bench = load_kit(kit)
    os.makedirs(bench.RES, exist_ok=True)
    configs = engine_configs(os.path.abspath(a.engine), a.baseline and os.path.abspath(a.baseline), kit)
    bench.CONFIGS.update(configs)
    bench.ALL_CONFIGS.update(configs)
    if a.cmd == "report":
        report(bench, a.tag)
        return
    if not a.configs:
        a.configs = ",".join(["A-draw-offscreen", "B-offscreen"] + [c for c in ENGINE_CONFIGS if c in configs])
    bench.run_one = make_run_one(bench, build_probe(kit), a.tag)
    bench.cmd_matrix(argparse.Namespace(reps=a.reps, ns=a.ns, configs=a.configs))


if __name__ == "__main__":
    main()
