#!/usr/bin/env python3
"""What grew on the heap between moments of a soak run (standard library and zstd only).

Replays the heaptrack.zst that `QZ_SOAK_HEAPTRACK=1 scripts/soak.sh` wrote and prints, for each
of the given moments (minutes into the run), the resident size and the bytes still allocated;
then, per call site, the live bytes at every moment and the change from the first to the last,
largest growth first. A site is named by the two innermost functions of our own code (the engine or
the program) on its stack, or by its innermost frames where none of ours is on it.

  scripts/soak/heap-growth.py out/soak-X/heaptrack.zst 5 8 11 14 [--top 30]
"""
import argparse
import collections
import subprocess
import sys

OURS = ("libQZMapKit", "/quorza3d")
# Standard library code instantiated in our modules says nothing about who allocated.
LIBRARY_TEMPLATES = ("std::", "void std::", "__gnu_cxx::", "operator()", "operator new")


class Trace:
    """The interned strings, instruction pointers and call trees of a heaptrack file."""

    def __init__(self):
        self.strings = [""]
        self.ips = [[]]
        self.parents = [(0, 0)]

    def site(self, trace):
        ours, others = [], []
        while trace:
            ip, trace = self.parents[trace]
            fields = self.ips[ip]
            module = self.strings[fields[0]] if fields else "?"
            function = self.strings[fields[1]] if len(fields) > 1 else "?"
            if not any(mark in module for mark in OURS):
                others.append(f"{function} ({module.rsplit('/', 1)[-1]})")
            elif not function.startswith(LIBRARY_TEMPLATES):
                ours.append(function.split("(", 1)[0])
        return " <- ".join(ours[:2]) if ours else " <- ".join(others[:3])


def replay(path, moments_ms):
    """Live allocation counts per allocation kind and the resident size at each moment."""
    trace = Trace()
    kinds = []
    live = collections.Counter()
    snapshots, rss = [], []
    resident = 0
    reader = subprocess.Popen(["zstd", "-dc", path], stdout=subprocess.PIPE, text=True, errors="replace")
    for line in reader.stdout:
        tag, rest = line[0], line[2:]
        if tag == "+":
            live[int(rest, 16)] += 1
        elif tag == "-":
            live[int(rest, 16)] -= 1
        elif tag == "c":
            now = int(rest, 16)
            while len(snapshots) < len(moments_ms) and now >= moments_ms[len(snapshots)]:
                snapshots.append(collections.Counter(live))
                rss.append(resident)
        elif tag == "R":
            resident = int(rest, 16) * 4096
        elif tag == "a":
            size, site = rest.split()
            kinds.append((int(size, 16), int(site, 16)))
        elif tag == "t":
            ip, parent = rest.split()
            trace.parents.append((int(ip, 16), int(parent, 16)))
        elif tag == "i":
            trace.ips.append([int(field, 16) for field in rest.split()[1:]])
        elif tag == "s":
            trace.strings.append(rest.rstrip("\n").split(" ", 1)[-1])
    reader.wait()
    while len(snapshots) < len(moments_ms):
        snapshots.append(collections.Counter(live))
        rss.append(resident)
    return trace, kinds, snapshots, rss


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("heaptrack")
    parser.add_argument("minutes", type=float, nargs="+")
    parser.add_argument("--top", type=int, default=30)
    args = parser.parse_args()
    moments = sorted(args.minutes)
    trace, kinds, snapshots, rss = replay(args.heaptrack, [m * 60000 for m in moments])

    sites = collections.defaultdict(lambda: [0] * len(moments))
    for kind, (size, site) in enumerate(kinds):
        counts = [snapshot[kind] for snapshot in snapshots]
        if any(counts):
            row = sites[trace.site(site)]
            for i, count in enumerate(counts):
                row[i] += count * size

    mb = lambda b: b / 2**20
    print("minute      " + "".join(f"{m:>10.1f}" for m in moments))
    print("resident MB " + "".join(f"{mb(r):>10.1f}" for r in rss))
    print("heap MB     " + "".join(f"{mb(sum(row[i] for row in sites.values())):>10.1f}"
                                   for i in range(len(moments))))
    print(f"\nlive MB per call site, by growth from minute {moments[0]:g} to {moments[-1]:g}:")
    for name, row in sorted(sites.items(), key=lambda item: item[1][-1] - item[1][0], reverse=True)[:args.top]:
        print(f"{mb(row[-1] - row[0]):+8.2f} |" + "".join(f"{mb(b):>9.2f}" for b in row) + f"  {name[:140]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
