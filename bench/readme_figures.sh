#!/bin/bash
# Before editing anything here, read CONTRIBUTING.md at the project root.
# Every figure the README states, measured again from this tree, one step
# per producer the README names, each step's output in OUT_DIR/STEP.md
# (and its errors in OUT_DIR/STEP.log), to be put in the README by hand:
#
#   step          README section it gives                      producer
#   bench         the benchmark table and its bullets           bench/run.sh
#   instructions  "Instructions per call" table                 bench/instructions.sh
#   schema        "Schema check through the library"            build-bench/schema_bench --rounds 41 --bad N
#   schema_instructions  its instructions per value               callgrind over build-bench/schema_bench
#   fleet         "Fleet"                                       bench/fleet.sh build-bench 1000 500 7
#   uci           "uci into a large package"                    build-bench/uci_bench ...
#   infer         "How good it is" (inference)                  build-bench/infer_bench
#   python        the Python call's cost                        python/bench/overhead.py build-bench
#   footprint     "Building for a device": the footprint table  tests/footprint.sh, per target
#
#   bench/readme_figures.sh OUT_DIR [STEP...]     (default: every step)
#
# Run it on main's tree on a machine as idle as can be had: the figures are
# ratios and medians, but a loaded machine moves them. The footprint step
# builds the MIPS, aarch64 and musl trees (cross compilers, musl-tools) as
# .ci/run does, in build-figures-TARGET; DTCHECK_FIGURE_TARGETS names fewer.
# A step that fails is told and the others still run; the status is 1 then.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
[ $# -ge 1 ] || { echo "usage: $0 OUT_DIR [STEP...]" >&2; exit 2; }
out=$(mkdir -p "$1" && cd "$1" && pwd)
shift
steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(bench instructions schema schema_instructions fleet uci infer python footprint)
build=$root/build-bench
status=0

# The benchmark build, once, for every step but the footprint: RelWithDebInfo
# (gcc -O2) whatever an earlier configure of build-bench chose, as the
# README states its figures for that.
bench_build() {
  [ -n "${bench_built:-}" ] && return 0
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDTCHECK_BENCHMARKS=ON -DDTCHECK_TESTS=ON \
    >/dev/null &&
    cmake --build "$build" >/dev/null && bench_built=1
}

cross_build() {  # cross_build TARGET: the footprint's build of a target, as .ci/run makes it
  local target=$1 dir=$root/build-figures-$1
  case $target in
    mips | aarch64)
      cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$target-linux-gnu.cmake" \
        -DDTCHECK_TESTS=OFF >/dev/null ;;
    musl) cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-musl.cmake" \
            -DCMAKE_BUILD_TYPE=MinSizeRel -DDTCHECK_TESTS=OFF -DDTCHECK_STATIC_TOOL=ON >/dev/null ;;
  esac && cmake --build "$dir" >/dev/null && printf '%s' "$dir"
}

step_bench() { bench_build && "$here/run.sh"; }
step_instructions() { bench_build && "$here/instructions.sh" "$build"; }
step_schema() {
  bench_build || return 1
  local bad
  for bad in 1 8 30; do
    echo "## --bad $bad"
    "$build/schema_bench" --rounds 41 --bad "$bad" || return 1
  done
}
# Instructions per value under callgrind, which no load moves: the check,
# the check in a workspace and the bare dt_parse loop, each counted alone.
step_schema_instructions() {
  bench_build || return 1
  local bad n f total
  echo "| bad | values | dts_check | dts_check_in | dt_parse | ratio | ratio in a workspace |"
  echo "|---|---|---|---|---|---|---|"
  for bad in 1 30; do
    for n in 1000 100000; do
      local counts=()
      for f in dts_check dts_check_in '*bare_parse_loop*'; do
        total=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect="$f" \
          "$build/schema_bench" --rounds 1 --bad "$bad" --small "$n" --large "$n" 2>&1 >/dev/null |
          sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
        [ -n "$total" ] || return 1
        counts+=("$total")
      done
      # Two rounds (the first warms) of two trees of n values each.
      awk -v bad="$bad" -v n="$n" -v c="${counts[0]}" -v w="${counts[1]}" -v p="${counts[2]}" 'BEGIN {
        v = 4 * n; printf "| %d %% | %d | %.0f | %.0f | %.0f | %.2fx | %.2fx |\n", bad, n, c / v, w / v, p / v, c / p, w / p }'
    done
  done
}
step_fleet() { bench_build && "$here/fleet.sh" "$build" 1000 500 7; }
step_uci() { bench_build && "$build/uci_bench" --rounds 7 --large 40000 --small 50 --values 100000; }
step_infer() { bench_build && "$build/infer_bench"; }
step_python() { bench_build && /usr/bin/python3 "$root/python/bench/overhead.py" "$build"; }
step_footprint() {
  local target dir prefix
  for target in ${DTCHECK_FIGURE_TARGETS:-mips aarch64 musl}; do
    dir=$(cross_build "$target") || { echo "footprint: the $target build failed" >&2; return 1; }
    case $target in mips) prefix=mips-linux-gnu- ;; aarch64) prefix=aarch64-linux-gnu- ;; musl) prefix= ;; esac
    bash "$root/tests/footprint.sh" "$target" "$dir" "$prefix" || return 1
  done
}

for step in "${steps[@]}"; do
  if ! declare -F "step_$step" >/dev/null; then
    echo "unknown step '$step' (bench instructions schema schema_instructions fleet uci infer python footprint)" >&2
    status=1
    continue
  fi
  started=$(date +%s)
  echo "== $step"
  if "step_$step" >"$out/$step.md" 2>"$out/$step.log"; then
    echo "   $out/$step.md ($(($(date +%s) - started)) s)"
  else
    echo "   FAILED: see $out/$step.log" >&2
    status=1
  fi
done
# What the machine was doing, for the README's "under a load average of".
{ echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(git -C "$root" rev-parse --short HEAD)"; uptime; nproc; } >"$out/machine.txt"
exit $status
