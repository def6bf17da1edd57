#!/usr/bin/python3
"""Per-call cost of dtcheck.check against dt_parse called from C, on the
same expressions and values, in one run: the C loop is bench/calls.c
(dtcheck_calls, timed as a process of COUNT calls less one of a single
call), the Python loop calls dtcheck.check, and, to tell the wrapper from
ctypes, the bare ctypes call of dt_parse. Rounds alternate; medians.

    /usr/bin/python3 python/bench/overhead.py [BUILD_DIR] [--rounds N] [--calls N] [--c-calls N]

BUILD_DIR (default build-bench) needs -DDTCHECK_BENCHMARKS=ON.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))

import dtcheck  # noqa: E402
from dtcheck import _native  # noqa: E402

PAIRS = [
    ("bool", "yes"),
    ("port", "8080"),
    ("ip4addr", "10.0.0.1"),
    ("ip6addr", "2001:db8::1"),
    ("macaddr", "00:11:22:33:44:55"),
    ("range(1, 65535)", "8080"),
    ("or(port, portrange)", "8000-8080"),
    ("list(ip4addr)", "10.0.0.1 10.0.0.2"),
]


def c_ns(calls_binary, code, value, calls):
    def run(count):
        start = time.perf_counter_ns()
        subprocess.run([calls_binary, code, value, str(count)], check=True, stdout=subprocess.DEVNULL)
        return time.perf_counter_ns() - start
    return (run(calls + 1) - run(1)) / calls


def python_ns(function, code, value, calls):
    start = time.perf_counter_ns()
    for _ in range(calls):
        function(code, value)
    return (time.perf_counter_ns() - start) / calls


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build-bench")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--calls", type=int, default=200000)
    # The C loop runs many more calls, so that the start of its process is
    # lost in them.
    parser.add_argument("--c-calls", type=int, default=10000000)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    calls_binary = os.path.join(build, "dtcheck_calls")
    if not os.access(calls_binary, os.X_OK):
        sys.exit(f"overhead.py: {calls_binary} is missing (configure with -DDTCHECK_BENCHMARKS=ON)")
    dtcheck.use_libraries(build)
    dt_parse = _native.core().dt_parse
    print("| expression | value | C dt_parse, ns | dtcheck.check, ns | ratio | bare ctypes call, ns |")
    print("|---|---|---|---|---|---|")
    ratios = []
    for code, value in PAIRS:
        c, py, raw = [], [], []
        encoded = (code.encode(), value.encode())
        for _ in range(args.rounds):
            c.append(c_ns(calls_binary, code, value, args.c_calls))
            py.append(python_ns(dtcheck.check, code, value, args.calls))
            raw.append(python_ns(dt_parse, *encoded, args.calls))
        ratio = statistics.median(p / q for p, q in zip(py, c))
        ratios.append(ratio)
        print(f"| `{code}` | {value} | {statistics.median(c):.0f} | {statistics.median(py):.0f} | {ratio:.1f}x"
              f" | {statistics.median(raw):.0f} |")
    print(f"\nmedian ratio {statistics.median(ratios):.1f}x over {len(PAIRS)} pairs, {args.rounds} rounds of"
          f" {args.calls} calls (C: {args.c_calls})")


if __name__ == "__main__":
    main()
