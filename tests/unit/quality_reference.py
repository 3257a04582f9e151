#!/usr/bin/env python3
"""Computes the figures that quality_test.cpp expects, from the textbook
definitions and Python's statistics module, apart from the C++ code it
checks. Run it and paste its output into the tables of the test when a
series changes; it is not part of the build.

A capture is (lot, mode, judgment, lower, upper, counts, over range). Values
are counts / 10 in DC x1 and counts / 100 in DC x10; the judged quantity is
the magnitude when judged by magnitude. Over range: counted, NG, no value,
breaks the moving range, and no capability for its group."""
import math
import statistics

DIVISOR = {"DCx1": 10, "DCx10": 100}

CAPTURES = (
    # lot 1, magnitude 10 to 50: N and S parts, one over range
    [(1, "DCx1", "magnitude", 10.0, 50.0, c, False)
     for c in (231, -245, 262, -198, 240, 255, -270, 228, -236, 249)]
    + [(1, "DCx1", "magnitude", 10.0, 50.0, 32767, True)]
    + [(1, "DCx1", "magnitude", 10.0, 50.0, c, False) for c in (-252, 241)]
    # the limits change to 20 to 30
    + [(1, "DCx1", "magnitude", 20.0, 30.0, c, False)
       for c in (242, -251, 238, 259, -247, 233, 261, -244, 305)]
    # signed, DC x10, -5 to 25
    + [(1, "DCx10", "signed", -5.0, 25.0, c, False)
       for c in (1234, 1502, 987, -210, 1366, -620, 1120, 1455)]
    # a new lot with the limits of the second group
    + [(2, "DCx1", "magnitude", 20.0, 30.0, c, False) for c in (250, -239, 262, 244, -256)]
)


def judged(capture):
    lot, mode, judgment, lower, upper, counts, over = capture
    value = counts / DIVISOR[mode]
    return abs(value) if judgment == "magnitude" else value


def figures(group):
    count = len(group)
    over = sum(1 for c in group if c[6])
    ok = sum(1 for c in group if not c[6] and c[3] <= judged(c) <= c[4])
    ng = count - ok
    values = [judged(c) for c in group if not c[6]]
    ranges, previous = [], None
    for c in group:
        if c[6]:
            previous = None
            continue
        if previous is not None:
            ranges.append(abs(judged(c) - previous))
        previous = judged(c)
    mean = statistics.fmean(values)
    overall = statistics.stdev(values)
    within = statistics.fmean(ranges) / 1.128
    lower, upper = group[0][3], group[0][4]
    cap = lambda s: ((upper - lower) / (6 * s), min(upper - mean, mean - lower) / (3 * s))
    pp, ppk = cap(overall) if over == 0 else (None, None)
    cp, cpk = cap(within) if over == 0 else (None, None)
    return [count, ok, ng, over, 100.0 * ok / count, mean, min(values), max(values),
            overall, pp, ppk, within, cp, cpk]


def number(x):
    if x is None:
        return "none"
    return repr(int(x)) if isinstance(x, int) else f"{x:.10g}"


groups = {}
for capture in CAPTURES:
    groups.setdefault(capture[:5], []).append(capture)
print("// figures: count, ok, ng, over range, yield, mean, min, max, overall SD, Pp, Ppk, within SD, Cp, Cpk")
for key, group in groups.items():
    print(f"    {{{key[0]}, \"{key[1]}\", \"{key[2]}\", {key[3]}, {key[4]}, {{"
          + ", ".join(number(x) for x in figures(group)) + "}},")

# The I-MR chart and the Western Electric rules of a crafted series.
SERIES = [20.0, 20.4, 19.7, 20.2, 19.9, 20.1, 19.8, 20.3, 20.0, 20.2,
          23.0,                                 # far out
          20.1, 21.6, 21.7,                     # 2 of 3 beyond 2 sigma
          21.0, 21.1, 20.2, 21.0, 21.1,         # 4 of 5 beyond 1 sigma
          19.9, 19.8, 19.7, 19.9, 19.6, 19.8, 19.9, 19.7]  # 8 below the centre
ranges = [abs(b - a) for a, b in zip(SERIES, SERIES[1:])]
mr = statistics.fmean(ranges)
sigma = mr / 1.128
centre = statistics.fmean(SERIES)
print(f"// I-MR: centre {centre:.10g}, sigma {sigma:.10g}, UCL {centre + 3 * sigma:.10g}, "
      f"LCL {centre - 3 * sigma:.10g}, MR centre {mr:.10g}, MR UCL {3.267 * mr:.10g}")


def side_count(i, window, zones, side):
    lo = max(0, i - window + 1)
    return sum(1 for x in SERIES[lo:i + 1] if side * (x - centre) > zones * sigma)


marks = []
for i, x in enumerate(SERIES):
    rules = 0
    for side in (1, -1):
        beyond = lambda z: side * (x - centre) > z * sigma
        if beyond(3):
            rules |= 1
        if beyond(2) and side_count(i, 3, 2, side) >= 2:
            rules |= 2
        if beyond(1) and side_count(i, 5, 1, side) >= 4:
            rules |= 4
        if i >= 7 and all(side * (y - centre) > 0 for y in SERIES[i - 7:i + 1]):
            rules |= 8
    marks.append(rules)
print("// rules per point:", ", ".join(str(m) for m in marks))

# Freedman-Diaconis bins of one group with an outlier, and of a series with no spread between its quartiles.
for name, values in (("outlier", [24.1, 24.6, 25.0, 25.3, 24.8, 25.9, 24.4, 25.1, 24.9, 25.5,
                                  24.7, 25.2, 25.0, 24.3, 25.6, 24.9, 25.4, 24.6, 25.1, 24.8, 186.1]),
                     ("flat", [5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 9.0])):
    v = sorted(values)
    q1, _, q3 = statistics.quantiles(v, n=4, method="inclusive")
    span = v[-1] - v[0]
    if q3 > q1:
        bins = math.ceil(span / (2 * (q3 - q1) / len(v) ** (1 / 3)))
    else:
        bins = math.ceil(math.log2(len(v))) + 1
    bins = max(1, min(bins, 200))
    width = span / bins
    counts = [0] * bins
    for x in v:
        counts[min(int((x - v[0]) // width), bins - 1)] += 1
    print(f"// histogram {name}: start {v[0]}, width {width:.10g}, counts {counts}")
