#!/usr/bin/env python3
"""Judges a soak run and draws its plot (standard library only).

Reads the samples CSV and the fault proxy's log that scripts/soak.sh wrote, prints the figures,
writes a PNG of resident memory, frame time and open descriptors over time, and exits 1 when
the run fails: the program died, memory grew by 1 MB or more per 10 minutes after warm-up (the
median of the slopes between every two samples, which a few spikes do not tilt), frame time
drifted, or a fault was not recovered from.
"""
import argparse
import csv
import statistics
import struct
import sys
import zlib

PHASES_RECOVERED = {"delay", "status-503", "invalid-json", "skew-drop", "truncate", "tile-stall"}

# 3x5 glyphs, rows top to bottom.
FONT = {
    "0": "111101101101111", "1": "010110010010111", "2": "111001111100111", "3": "111001111001111",
    "4": "101101111001001", "5": "111100111001111", "6": "111100111101111", "7": "111001001010010",
    "8": "111101111101111", "9": "111101111001111", ".": "000000000000010", "-": "000000111000000",
    ":": "000010000010000", "/": "001001010100100", " ": "000000000000000", "=": "000111000111000",
    "A": "010101111101101", "B": "110101110101110", "C": "011100100100011", "D": "110101101101110",
    "E": "111100110100111", "F": "111100110100100", "G": "011100101101011", "H": "101101111101101",
    "I": "111010010010111", "K": "101101110101101", "L": "100100100100111", "M": "101111111101101",
    "N": "110101101101101", "O": "010101101101010", "P": "110101110100100", "R": "110101110101101",
    "S": "011100010001110", "T": "111010010010010", "U": "101101101101111", "W": "101101111111101",
    "X": "101101010101101", "Y": "101101010010010", "(": "010100100100010", ")": "010001001001010",
}


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = bytearray([255] * (width * height * 3))

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            i = (y * self.width + x) * 3
            self.pixels[i:i + 3] = bytes(colour)

    def line(self, x0, y0, x1, y1, colour):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for s in range(steps + 1):
            self.set(round(x0 + (x1 - x0) * s / steps), round(y0 + (y1 - y0) * s / steps), colour)

    def text(self, x, y, string, colour=(0, 0, 0), scale=2):
        for ch in string.upper():
            glyph = FONT.get(ch, FONT[" "])
            for row in range(5):
                for col in range(3):
                    if glyph[row * 3 + col] == "1":
                        for dy in range(scale):
                            for dx in range(scale):
                                self.set(x + col * scale + dx, y + row * scale + dy, colour)
            x += 4 * scale

    def png(self, path):
        rows = b"".join(b"\x00" + bytes(self.pixels[y * self.width * 3:(y + 1) * self.width * 3])
                        for y in range(self.height))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
                    + chunk(b"IEND", b""))


def panel(canvas, top, height, title, times, series, warmup):
    left, right = 70, canvas.width - 20
    values = [v for _, ys in series for v in ys if v is not None]
    low, high = (min(values), max(values)) if values else (0, 1)
    if high - low < 1e-9:
        high = low + 1
    low, high = max(low - (high - low) * 0.05, 0 if low >= 0 else low), high + (high - low) * 0.05
    t_end = max(times[-1], 1) if times else 1
    x = lambda t: left + (right - left) * t / t_end
    y = lambda v: top + height - (height * (v - low) / (high - low))
    grey, black = (200, 200, 200), (0, 0, 0)
    canvas.line(left, top, left, top + height, black)
    canvas.line(left, top + height, right, top + height, black)
    for fraction in (0.25, 0.5, 0.75):
        canvas.line(left + 1, round(top + height * fraction), right, round(top + height * fraction), grey)
    if warmup < t_end:
        canvas.line(round(x(warmup)), top, round(x(warmup)), top + height, (255, 170, 0))
    canvas.text(left, top - 16, title)
    canvas.text(4, top - 2, f"{high:.1f}"[:8], scale=1)
    canvas.text(4, top + height - 6, f"{low:.1f}"[:8], scale=1)
    for colour, ys in series:
        previous = None
        for t, v in zip(times, ys):
            if v is None:
                previous = None
                continue
            point = (round(x(t)), round(y(v)))
            if previous:
                canvas.line(*previous, *point, colour)
            previous = point
    canvas.text(left, top + height + 4, "0 MIN", scale=1)
    canvas.text(right - 40, top + height + 4, f"{t_end / 60:.0f} MIN", scale=1)


def slope_per_10min(times, values):
    """Least-squares slope, per 10 minutes."""
    n = len(times)
    if n < 3:
        return 0.0
    mt, mv = sum(times) / n, sum(values) / n
    var = sum((t - mt) ** 2 for t in times)
    return 0.0 if var == 0 else sum((t - mt) * (v - mv) for t, v in zip(times, values)) / var * 600


def robust_slope_per_10min(times, values):
    """Theil-Sen slope, per 10 minutes: the median of the slopes between every two samples.

    Resident memory jumps for a few samples while a whole-world reply is read and a tile burst is
    decoded; such spikes near either end tilt a least-squares line, but barely move the median.
    """
    slopes = sorted((values[j] - values[i]) / (times[j] - times[i])
                    for i in range(len(times)) for j in range(i + 1, len(times)) if times[j] > times[i])
    return statistics.median(slopes) * 600 if len(times) >= 3 and slopes else 0.0


def faults(log_path):
    """{phase number: (phase name, [(kind, status)])} from the proxy's log."""
    phases = {}
    with open(log_path) as f:
        for line in f:
            parts = line.split()
            if len(parts) != 5:
                continue
            _, index, name, kind, status = parts
            phases.setdefault(int(index), (name, []))[1].append((kind, status))
    return phases


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("samples")
    parser.add_argument("proxy_log")
    parser.add_argument("--png", required=True)
    parser.add_argument("--exit-status", default="alive", help="how the program ended: alive or a reason")
    args = parser.parse_args()

    rows = list(csv.DictReader(open(args.samples)))
    number = lambda r, k: float(r[k]) if r.get(k) not in (None, "") else None
    times = [float(r["seconds"]) for r in rows]
    rss = [float(r["rss_kb"]) / 1024 for r in rows]
    fds = [float(r["fds"]) for r in rows]
    mean = [number(r, "frame_mean_ms") for r in rows]
    worst = [number(r, "frame_max_ms") for r in rows]
    # CPU time per frame, where the run sampled it: unlike the wall time it barely moves with the
    # load of other programs on a shared machine.
    cpu_per_frame = [None] * len(rows)
    if rows and "cpu_s" in rows[0]:
        for i in range(1, len(rows)):
            frames_drawn, used = number(rows[i], "frames"), number(rows[i], "cpu_s")
            previous = number(rows[i - 1], "cpu_s")
            if frames_drawn and used is not None and previous is not None:
                cpu_per_frame[i] = (used - previous) * 1000 / frames_drawn
    duration = times[-1] if times else 0
    warmup = min(600.0, duration / 4)

    canvas = Canvas(960, 780)
    panel(canvas, 30, 200, "RESIDENT MEMORY MB", times, [((0, 90, 200), rss)], warmup)
    panel(canvas, 290, 200, "FRAME TIME MS (MEAN BLUE, MAX RED, CPU GREEN)", times,
          [((220, 40, 40), worst), ((0, 90, 200), mean), ((0, 140, 60), cpu_per_frame)], warmup)
    panel(canvas, 550, 200, "OPEN FILE DESCRIPTORS", times, [((0, 140, 60), fds)], warmup)
    canvas.png(args.png)

    late = [(t, m) for t, m in zip(times, rss) if t >= warmup]
    slope = robust_slope_per_10min([t for t, _ in late], [m for _, m in late])
    least_squares = slope_per_10min([t for t, _ in late], [m for _, m in late])
    steady = cpu_per_frame if any(c is not None for c in cpu_per_frame) else mean
    frames = [m for t, m in zip(times, steady) if t >= warmup and m is not None]
    half = len(frames) // 2
    early_ms = statistics.median(frames[:half]) if half else None
    late_ms = statistics.median(frames[half:]) if half else None
    drift = late_ms / early_ms if early_ms else None
    late_fds = [f for t, f in zip(times, fds) if t >= warmup]

    phases = faults(args.proxy_log)
    last_index = max(phases) if phases else -1
    fault_lines, unrecovered = [], 0
    for index in sorted(phases):
        name, requests = phases[index]
        if name not in PHASES_RECOVERED or index + 1 > last_index:
            continue
        after = phases.get(index + 1, ("", []))[1]
        flight_ok = any(k == "flight" and s == "200" for k, s in after)
        tiles_after = [s for k, s in after if k == "tile"]
        tiles_ok = name != "tile-stall" or not tiles_after or "200" in tiles_after
        recovered = flight_ok and tiles_ok
        unrecovered += not recovered
        fault_lines.append(f"| {index} | {name} | {len(requests)} | "
                           f"{sum(1 for k, s in after if s == '200')} | {'yes' if recovered else 'NO'} |")

    print(f"duration_min {duration / 60:.1f}  samples {len(rows)}  warmup_min {warmup / 60:.1f}")
    if rss:
        print(f"rss_mb start {rss[0]:.1f}  after_warmup {late[0][1] if late else 0:.1f}  end {rss[-1]:.1f}  "
              f"max {max(rss):.1f}  slope_after_warmup_mb_per_10min {slope:.3f} (least squares {least_squares:.3f})")
    if frames:
        wall = [m for t, m in zip(times, mean) if t >= warmup and m is not None]
        print(f"frame_wall_ms median {statistics.median(wall):.1f}  min {min(wall):.1f}  max {max(wall):.1f}")
        print(f"steadiness on {'cpu_ms_per_frame' if steady is cpu_per_frame else 'frame_wall_ms'}: "
              f"median {statistics.median(frames):.1f}  min {min(frames):.1f}  max {max(frames):.1f}  "
              f"late/early {drift:.2f}  worst_frame_ms {max(w for w in worst if w is not None):.0f}")
    if late_fds:
        print(f"fds after_warmup min {min(late_fds):.0f} max {max(late_fds):.0f} end {fds[-1]:.0f}")
    print("| phase | fault | requests during | answered 200 after | recovered |\n|---|---|---|---|---|")
    print("\n".join(fault_lines))

    failures = []
    if args.exit_status != "alive":
        failures.append(f"program ended: {args.exit_status}")
    if slope >= 1.0:
        failures.append(f"memory grows {slope:.2f} MB per 10 min after warm-up")
    if drift is None or not 0.67 <= drift <= 1.5:
        failures.append("frame time not steady" if drift else "no frame times after warm-up")
    if late_fds and max(late_fds) - min(late_fds) > 64:
        failures.append("open file descriptors grow")
    if unrecovered:
        failures.append(f"{unrecovered} fault phases not recovered from")
    if not fault_lines:
        failures.append("no fault phase completed")
    print("PASS" if not failures else "FAIL: " + "; ".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
