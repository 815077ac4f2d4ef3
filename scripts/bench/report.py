#!/usr/bin/env python3
"""Runs the benchmark programs and writes their figures as one Markdown report (standard library only)."""
import argparse
import datetime
import json
import os
import platform
import resource
import statistics
import subprocess
import sys
import tempfile

PROGRAMS = ["qz-bench", "qz-app-bench"]
TIME_UNITS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def run(command, **kwargs):
    return subprocess.run(command, check=False, text=True, capture_output=True, **kwargs)


def machine(bin_dir):
    cpu = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        memory_gb = int(f.readline().split()[1]) / 1024 / 1024
    mesa = run(["dpkg-query", "-W", "-f", "${Version}", "libgl1-mesa-dri"]).stdout or "unknown"
    compiler = run(["c++", "--version"]).stdout.splitlines()[:1] or ["unknown"]
    commit = run(["git", "-C", os.path.dirname(os.path.abspath(__file__)), "describe", "--always", "--dirty"]).stdout.strip()
    load = os.getloadavg()
    return [
        f"- Date: {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC; commit `{commit or 'unknown'}`",
        f"- CPU: {cpu}, {os.cpu_count()} logical cores; memory {memory_gb:.1f} GB",
        f"- System: {platform.system()} {platform.release()}; Mesa {mesa} (llvmpipe); compiler {compiler[0]}",
        f"- Load average at the start: {load[0]:.2f} {load[1]:.2f} {load[2]:.2f}",
        f"- Programs: `{bin_dir}`",
    ]


def milliseconds(value, unit):
    return value * TIME_UNITS.get(unit, 1.0)


def fmt(value):
    if value >= 100:
        return f"{value:.0f}"
    if value >= 1:
        return f"{value:.2f}"
    return f"{value:.4f}"


def benchmarks(program, repetitions, bench_filter):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        result = run([program, f"--benchmark_repetitions={repetitions}", f"--benchmark_filter={bench_filter}",
                      f"--benchmark_out={out.name}", "--benchmark_out_format=json"], cwd=os.path.dirname(program))
        if result.returncode != 0:
            print(f"bench-report: {program} failed:\n{result.stderr[-2000:]}", file=sys.stderr)
        try:
            data = json.load(open(out.name))
        except (OSError, json.JSONDecodeError):
            return []
    runs = {}
    order = []
    for b in data.get("benchmarks", []):
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        name = b["run_name"]
        if name not in runs:
            order.append(name)
        runs.setdefault(name, []).append(b)
    return [(name, runs[name]) for name in order]


def row(name, samples):
    unit = samples[0].get("time_unit", "ns")
    real = [milliseconds(s["real_time"], unit) for s in samples]
    cpu = [milliseconds(s["cpu_time"], unit) for s in samples]
    skip = {"name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
            "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit", "label",
            "aggregate_name", "aggregate_unit", "error_occurred", "error_message"}
    counters = []
    for key in samples[0]:
        if key in skip or not isinstance(samples[0][key], (int, float)):
            continue
        values = [s[key] for s in samples if key in s]
        counters.append(f"{key} {fmt(statistics.median(values))} ({fmt(min(values))}–{fmt(max(values))})")
    return (f"| `{name}` | {len(samples)} | {fmt(statistics.median(real))} | {fmt(min(real))} | {fmt(max(real))} "
            f"| {fmt(statistics.median(cpu))} | {fmt(min(cpu))} | {fmt(max(cpu))} | {'; '.join(counters)} |")


def peak_memory(command, repetitions):
    """Peak resident memory in MB of each run of the command (each run in a child of its own)."""
    peaks = []
    for _ in range(repetitions):
        probe = ("import resource,subprocess,sys;"
                 "r=subprocess.run(sys.argv[1:],stdout=subprocess.DEVNULL,stderr=subprocess.DEVNULL);"
                 "print(r.returncode, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)")
        out = run([sys.executable, "-c", probe] + command).stdout.split()
        if len(out) == 2 and out[0] == "0":
            peaks.append(int(out[1]) / 1024)
    return peaks


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--filter", default=".")
    args = parser.parse_args()

    lines = ["# Quorza 3D performance report", ""] + machine(args.bin) + [
        f"- Each figure: median, minimum and maximum over {args.repetitions} runs; times in milliseconds "
        "per iteration (wall and process CPU).", "",
        "| Benchmark | Runs | Wall median | Wall min | Wall max | CPU median | CPU min | CPU max | Counters: median (min–max) |",
        "|---|---|---|---|---|---|---|---|---|"]
    for program in PROGRAMS:
        path = os.path.join(args.bin, program)
        if not os.access(path, os.X_OK):
            print(f"bench-report: {path} is not built; skipped", file=sys.stderr)
            continue
        print(f"bench-report: running {program}", file=sys.stderr)
        lines += [row(name, samples) for name, samples in benchmarks(path, args.repetitions, args.filter)]

    render = os.path.join(args.bin, "qzmap-render")
    if os.access(render, os.X_OK):
        lines += ["", "| Peak resident memory, `qzmap-render` headless | Runs | Median MB | Min MB | Max MB |",
                  "|---|---|---|---|---|"]
        for label, extra in (("globe without aircraft", []), ("globe with 20,000 aircraft", ["--aircraft", "20000"])):
            with tempfile.TemporaryDirectory() as folder:
                peaks = peak_memory([render, "--output", os.path.join(folder, "out.png")] + extra, args.repetitions)
            if peaks:
                lines.append(f"| {label} | {len(peaks)} | {statistics.median(peaks):.0f} | {min(peaks):.0f} | "
                             f"{max(peaks):.0f} |")
    with open(args.output, "w") as f:
        f.write("\n".join(lines) + "\n")
    print(args.output)


if __name__ == "__main__":
    sys.exit(main())
