#!/bin/bash
# The README's quick start is two commands that .ci/run runs as written:
# this holds the block to that shape, so that a change to it is a change to
# what CI proves, and runs the first command's check with the built tool.
#   quickstart_test.sh SOURCE_DIR DTCHECK
set -u
root=$1 tool=$2
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

mapfile -t lines < <(sh "$root/.ci/quickstart" "$root/README.md")
[ ${#lines[@]} = 2 ] || fail "the quick start holds ${#lines[@]} lines, not 2"
main=${lines[0]:-} test=${lines[1]:-}

# Each begins by installing what it needs, and is one && chain.
[[ $main == "./setup.sh main && "* ]] || fail "the first command does not begin with './setup.sh main && ': $main"
[[ $test == "./setup.sh test && "* ]] || fail "the second command does not begin with './setup.sh test && ': $test"
for line in "$main" "$test"; do
  [[ $line == *";"* || $line == *"||"* || $line == *"\\" ]] && fail "not one && chain: $line"
done
[[ $main == *" && cmake --build build && build/dtcheck "* ]] || fail "the first command does not build and run the tool: $main"
[[ $main == *ctest* ]] && fail "the first command runs tests: $main"
[[ $test == *"-DDTCHECK_WERROR=ON"* ]] || fail "the second command does not build with warnings as errors"
[[ $test == *" && ctest --test-dir build --output-on-failure" ]] || fail "the second command does not end by running ctest: $test"

# setup.sh knows both jobs, and each job's packages are a subset of the next.
for job in main test ci; do
  sh "$root/setup.sh" --list $job >/dev/null || fail "setup.sh --list $job"
done
[ -z "$(comm -23 <(sh "$root/setup.sh" --list main | sort) <(sh "$root/setup.sh" --list test | sort))" ] ||
  fail "a package of main is not in test"
[ -z "$(comm -23 <(sh "$root/setup.sh" --list test | sort) <(sh "$root/setup.sh" --list ci | sort))" ] ||
  fail "a package of test is not in ci"
sh "$root/setup.sh" nonsense 2>/dev/null; [ $? = 2 ] || fail "setup.sh takes an unknown job"

# The first command's check prints what the README says it prints.
check=${main##*&& }
check=${check#build/dtcheck }
got=$(eval "\"\$tool\" $check")
[ "$got" = string ] || fail "the first command's check prints '$got', not 'string'"
grep -q 'checks one value (it prints' "$root/README.md" || fail "the README no longer says what the first command prints"

[ $failures = 0 ] && echo "quick start: 2 commands, in shape"
exit $((failures > 0))
