#!/bin/bash
# The README's robustness section and .ci/run name every fuzz target of
# fuzz/CMakeLists.txt, no other, and the README counts them right: its
# corpus replays, its commands for fuzzing longer, what each input is.
#   tests/readme_fuzzers_test.sh SOURCE_DIR
set -u
source_dir=$1
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
readme=$source_dir/README.md
targets=$(sed -n 's/^set(DTCHECK_FUZZ_TARGETS \(.*\))$/\1/p' "$source_dir/fuzz/CMakeLists.txt")
[ -n "$targets" ] || { echo "FAIL no DTCHECK_FUZZ_TARGETS in fuzz/CMakeLists.txt"; exit 1; }
count=$(wc -w <<<"$targets")
words=(zero one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen)
grep -q "the ${words[$count]} libFuzzer targets" "$readme" ||
  fail "README does not say 'the ${words[$count]} libFuzzer targets' ($count in fuzz/CMakeLists.txt: $targets)"
for target in $targets; do
  grep -q "\`fuzz_corpus_$target\`" "$readme" || fail "README's replays lack fuzz_corpus_$target"
  grep -q "^build-fuzz/${target}_fuzzer " "$readme" || fail "README's commands lack build-fuzz/${target}_fuzzer"
  grep -q "\`${target}_fuzzer\`" "$readme" || fail "README does not say what an input of ${target}_fuzzer is"
  [ -d "$source_dir/fuzz/corpus/$target" ] || fail "no seed corpus fuzz/corpus/$target"
done
# No target the build has not.
for named in $(grep -o '`fuzz_corpus_[a-z_]*`' "$readme" | tr -d '`' | sed 's/^fuzz_corpus_//' | sort -u); do
  grep -qw "$named" <<<"$targets" || fail "README names fuzz_corpus_$named, which fuzz/CMakeLists.txt does not build"
done
ci=$(sed -n 's/^fuzz_targets=(\(.*\))$/\1/p' "$source_dir/.ci/run")
[ "$ci" = "$targets" ] || fail ".ci/run fuzzes ($ci), fuzz/CMakeLists.txt builds ($targets)"
[ $failures = 0 ] && echo "readme fuzzers ok"
exit $((failures != 0))
