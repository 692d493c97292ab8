#!/usr/bin/python3
"""The comparison kit's start-up runner (bench.py startup) with the engine's game added.

  startup_bench.py --kit DIR [--game PATH] [--runs 7]
  startup_bench.py --kit DIR summary

DIR is a writable copy of the kit with gl/bunnymark_gl built (see bench/README.md). The game (by default
build-bench/bin/game, built by `make bench`) runs as the variant "kavo-demo-game" in its own folder, with
STARTUP_OUT set by the runner: its first presented frame writes the time and ends the run. Its user-data,
state and runtime folders are made under DIR, so the player's own folders are never touched. Results are
the kit's JSON lines in DIR/results/startup.jsonl; `summary` prints medians per display and variant.
"""
import argparse, collections, json, os, statistics, sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))


def load_kit(kit):
    sys.path.insert(0, kit)
    import bench
    return bench


def add_game(bench, kit, game):
    xdg = os.path.join(kit, "xdg")
    folders = {name: os.path.join(xdg, name) for name in ("data", "state", "run")}
    for folder in folders.values():
        os.makedirs(folder, mode=0o700, exist_ok=True)
    env = {"XDG_DATA_HOME": folders["data"], "XDG_STATE_HOME": folders["state"],
           "XDG_RUNTIME_DIR": folders["run"], "SDL_AUDIODRIVER": "dummy"}
    bench.STARTUP_VARIANTS["kavo-demo-game"] = ([game], env, os.path.dirname(game))


def summary(bench):
    records = [json.loads(line) for line in open(os.path.join(bench.RES, "startup.jsonl")) if line.strip()]
    groups = collections.defaultdict(list)
    for record in records:
        if not record["discarded"]:
            groups[(record["display"], record["variant"])].append(record)
    print("| display | variant | runs | first present ms | exit ms | exit - first present ms |")
    print("|---|---|---:|---:|---:|---:|")
    for (display, variant), runs in sorted(groups.items()):
        first = statistics.median(r["first_present_ms"] for r in runs)
        leave = statistics.median(r["exit_ms"] for r in runs)
        shutdown = statistics.median(r["exit_ms"] - r["first_present_ms"] for r in runs)
        print(f"| {display} | {variant} | {len(runs)} | {first:.0f} | {leave:.0f} | {shutdown:.0f} |")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kit", required=True)
    parser.add_argument("--game", default=os.path.join(REPO, "build-bench", "bin", "game"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("command", nargs="?", default="startup", choices=["startup", "startup-inner", "summary"])
    parser.add_argument("--display", default="offscreen")
    args = parser.parse_args()
    kit = os.path.abspath(args.kit)
    bench = load_kit(kit)
    os.makedirs(bench.RES, exist_ok=True)
    add_game(bench, kit, os.path.abspath(args.game))
    if args.command == "summary":
        summary(bench)
        return
    if args.command == "startup-inner":
        bench.cmd_startup_inner(args)
        return
    # The kit's startup command starts its own file again inside each display; this runner goes in its place.
    me = os.path.abspath(__file__)
    common = [sys.executable, me, "--kit", kit, "--game", args.game, "--runs", str(args.runs), "startup-inner"]
    import subprocess
    subprocess.run(bench.XVFB + common + ["--display", "xvfb"], check=True)
    subprocess.run(common + ["--display", "offscreen"], env=dict(os.environ, SDL_VIDEODRIVER="offscreen"),
                   check=True)
    summary(bench)


if __name__ == "__main__":
    main()
