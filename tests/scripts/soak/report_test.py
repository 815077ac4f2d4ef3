#!/usr/bin/env python3
"""The soak report's memory slope: spikes do not make growth, and real growth is not missed."""
import importlib.util
import pathlib
import random
import sys
import unittest

REPORT = pathlib.Path(__file__).resolve().parents[3] / "scripts" / "soak" / "report.py"
spec = importlib.util.spec_from_file_location("report", REPORT)
report = importlib.util.module_from_spec(spec)
spec.loader.exec_module(report)


def samples(minutes, mb_per_10min, spikes=()):
    """A sample every 10 s of a resident size that grows steadily, with a little noise and the
    given (second, extra MB) spikes on top."""
    noise = random.Random(7)
    times = [10.0 * i for i in range(minutes * 6)]
    values = [850 + mb_per_10min * t / 600 + noise.uniform(-0.5, 0.5) for t in times]
    for second, extra in spikes:
        values[int(second // 10)] += extra
    return times, values


# Two minutes of whole-world replies and tile bursts read just before the run ends.
LATE_SPIKES = tuple((2880 + 10 * i, 25) for i in range(12))


class RobustSlopeTest(unittest.TestCase):
    def test_growth_is_measured_through_noise_and_spikes(self):
        cases = [
            # (minutes, true MB per 10 min, spikes)
            (50, 0.0, ()),
            (50, 2.0, ()),
            (50, 0.5, LATE_SPIKES),
            (50, 0.0, ((0, 30), (10, 30), (20, 25))),  # still settling as the window opens
            (20, 1.2, ((300, 50),)),
        ]
        for minutes, truth, spikes in cases:
            with self.subTest(minutes=minutes, truth=truth, spikes=spikes):
                times, values = samples(minutes, truth, spikes)
                self.assertAlmostEqual(report.robust_slope_per_10min(times, values), truth, delta=0.2)

    def test_spikes_at_one_end_tilt_the_least_squares_line(self):
        # Why the robust slope is the one judged: the same spikes read as growth by least squares.
        times, values = samples(50, 0.0, LATE_SPIKES)
        self.assertGreater(report.slope_per_10min(times, values), 1.0)
        self.assertLess(abs(report.robust_slope_per_10min(times, values)), 0.2)

    def test_too_few_samples_give_no_slope(self):
        for times, values in (([], []), ([0.0, 10.0], [1.0, 9.0]), ([5.0, 5.0, 5.0], [1.0, 2.0, 3.0])):
            with self.subTest(times=times):
                self.assertEqual(report.robust_slope_per_10min(times, values), 0.0)


if __name__ == "__main__":
    sys.exit(unittest.main())
