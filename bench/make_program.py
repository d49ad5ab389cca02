#!/usr/bin/env python3
"""Writes the shared benchmark program: a milling program of N lines (default
1,000,000, about 36 MB) with CR LF line ends: linear moves with X, Y, Z and F words,
arcs with I and J, tool changes and comments. Deterministic for a given N.

usage: make_program.py OUT [LINES]
"""
import sys


def lines(count):
    n = 0
    tool = 1
    x = y = 0.0
    z = -1.0
    yield "%"
    yield "O1000 (BENCHMARK PROGRAM)"
    yield "G20 G90 G17 G40 G80"
    n = 3
    while n < count - 2:
        i = n % 500
        if i == 0:
            tool = tool % 20 + 1
            yield "N%d T%d M6 (TOOL %d CHANGE)" % (n, tool, tool)
        elif i == 1:
            yield "N%d G0 G90 G54 X%.4f Y%.4f S%d M3" % (n, x, y, 1000 + tool * 50)
        elif i == 2:
            yield "N%d G43 H%d Z0.1000" % (n, tool)
        elif i % 7 == 3:
            yield "G2 X%.4f Y%.4f I0.2500 J0.0000 F12.5" % (x + 0.5, y)
            x += 0.5
        elif i % 11 == 4:
            yield "(FINISH PASS AT DEPTH %.4f)" % z
        else:
            x = (x + 0.1237) % 20.0
            y = (y + 0.0719) % 12.0
            z = -((n % 13) * 0.01 + 0.05)
            yield "G1 X%.4f Y%.4f Z%.4f F%.1f" % (x, y, z, 10.0 + (n % 9))
        n += 1
    yield "N%d G0 Z1.0000 M5" % n
    yield "M30"


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    with open(out, "wb") as f:
        f.write("\r\n".join(lines(count)).encode("latin-1") + b"\r\n")


if __name__ == "__main__":
    main()
