#!/bin/bash
# Two builds of the tool (glibc and musl) give the same answers, byte for
# byte and with the same exit status, on every row of the suite's case
# tables: ROWS holds expression and value pairs, each ended by a NUL byte,
# as unit_tests writes them with DTCHECK_CASE_ROWS set.
set -u
export LC_ALL=C  # bash reads bytes, not characters, and then keeps every NUL
rows=$1 first=$2 second=$3
answer() { "$1" -- "$2" "$3" 2>&1 </dev/null; echo "status $?"; }
compared=0 differences=0
while IFS= read -r -d '' code && IFS= read -r -d '' value; do
  compared=$((compared + 1))
  one=$(answer "$first" "$code" "$value")
  two=$(answer "$second" "$code" "$value")
  if [ "$one" != "$two" ]; then
    differences=$((differences + 1))
    printf 'DIFFERENT: %q %q: [%s] [%s]\n' "$code" "$value" "${one//$'\n'/ }" "${two//$'\n'/ }"
  fi
done <"$rows"
echo "$compared rows, $differences differences"
[ "$compared" -gt 0 ] && [ $differences = 0 ]
