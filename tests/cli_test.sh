#!/bin/bash
# The dtcheck tool: result lines, exit codes, the stdin path and the one
# syntax message.
set -u
tool=$1
failures=0
check() {  # check NAME EXPECTED_STATUS EXPECTED_OUTPUT -- COMMAND...
  local name=$1 want_status=$2 want_out=$3
  shift 4
  local out status
  out=$("$@" 2>/dev/null)
  status=$?
  if [ "$status" != "$want_status" ] || [ "$out" != "$want_out" ]; then
    echo "FAIL $name: status $status (want $want_status), output [$out] (want [$want_out])"
    failures=$((failures + 1))
  fi
}
nl=$'\n'

check args 0 "string${nl}string" -- "$tool" "or('on', 'off')" on off
check some-none 1 "string${nl}none" -- "$tool" "or('on', 'off')" on x
check quiet 1 "" -- "$tool" -q "'a'" b
check quiet-ok 0 "" -- "$tool" --quiet "'a'" a
# Quiet is quiet in every output mode.
check quiet-json 1 "" -- "$tool" -q --json "'a'" a b
check quiet-json-explain 1 "" -- "$tool" -q --json --explain "'a'" a b
check quiet-explain 0 "" -- "$tool" -q --explain "'a'" a
check dash-values 1 "none" -- "$tool" -- "'a'" -5
check stdin 1 "string${nl}none${nl}string" -- bash -c "printf 'on\nx\noff' | '$tool' \"or('on', 'off')\""
check stdin-dash 0 "string${nl}string" -- bash -c "printf 'on\noff\n' | '$tool' \"or('on', 'off')\" -"
check stdin-empty-line 1 "none" -- bash -c "printf '\n' | '$tool' \"'a'\""
check stdin-nothing 0 "" -- bash -c "'$tool' \"'a'\" </dev/null"
check stdin-long-line 0 "string${nl}string" -- bash -c "yes 'a' | head -n 200000 | tr '\\n' ' ' | sed 's/$/\\n/' | cat - <(echo a) | '$tool' \"list('a')\""
# A value line is read up to 16 MiB, a store file's limit: the values before
# a longer one are answered, then the reading stops there, told with its
# line (status 2), in the plain and the reporting loop alike; a line of
# exactly the limit is a value.
mib16=16777216
check stdin-line-at-limit 0 "string${nl}number" -- bash -c "{ head -c $mib16 /dev/zero | tr '\\0' a; printf '\n80\n'; } | '$tool' 'or(port, string)'"
check stdin-line-past-limit 2 "number${nl}none" -- bash -c "{ printf '80\nx\n'; head -c $((mib16 + 1)) /dev/zero | tr '\\0' a; printf '\n81\n'; } | '$tool' port"
check stdin-line-past-limit-json 2 "1${nl}2" -- bash -c "set -o pipefail; { printf '80\nx\n'; head -c $((mib16 + 1)) /dev/zero | tr '\\0' a; printf '\n81\n'; } | '$tool' --json port | sed 's/.*\"line\":\\([0-9]*\\).*/\\1/'"
check stdin-last-line-past-limit 2 "" -- bash -c "head -c $((mib16 + 1)) /dev/zero | tr '\\0' a | '$tool' string"
said=$(printf '1\n2\n' | { cat; head -c $((mib16 + 5)) /dev/zero; } | "$tool" -q port 2>&1 >/dev/null)
[ "$said" = "dtcheck: standard input: line 3 is longer than 16 MiB; no further line is read" ] ||
  { echo "FAIL stdin-line-past-limit-said: [$said]"; failures=$((failures + 1)); }
# /dev/zero is one endless line: refused at the limit, never read to the end of memory.
check stdin-zeros 2 "" -- timeout 20 "$tool" port </dev/zero
# A malformed expression: one message, no value tested, status 2.
check syntax 2 "Syntax error, unrecognized function" -- "$tool" foo 1 2 3
check syntax-stdin 2 "Syntax error, unterminated string" -- bash -c "printf '1\n2\n' | '$tool' \"'x\""
check syntax-empty-value 2 "Syntax error, unrecognized function" -- "$tool" foo ""
check usage 2 "" -- "$tool"
check unknown-option 2 "" -- "$tool" --bogus "'a'" a
check version 0 "dtcheck 1.0.0" -- "$tool" --version
# --confdir points the store at a directory; UCI_CONFDIR does without it.
confdir=$(mktemp -d)
trap 'rm -rf "$confdir"' EXIT
printf "config block 'main'\n\toption mode 'auto'\n" > "$confdir/cfg"
check confdir 1 "string${nl}none" -- "$tool" --confdir "$confdir" "uci('cfg', 'main', 'mode')" auto Auto
check confdir-eq 0 "string" -- "$tool" "--confdir=$confdir" "uci('cfg', '@block')" main
check confdir-env 0 "string" -- env UCI_CONFDIR="$confdir" "$tool" "uci('cfg', '@block')" main
check confdir-over-env 0 "string" -- env UCI_CONFDIR=/nonexistent "$tool" --confdir "$confdir" "uci('cfg', '@block')" main
check confdir-missing 2 "" -- "$tool" --confdir "$confdir/absent" "uci('cfg', '@block')" main
check confdir-no-dir 2 "" -- "$tool" --confdir
check fs-directory 0 "string" -- "$tool" directory /tmp/
check fs-device 0 "string" -- "$tool" device /dev/null
check fs-file 1 "none" -- "$tool" file /
list=$("$tool" --list)
# One row per datatype, as many as the manual page describes.
entries=$(sed -n '/^\.SH DATATYPES$/,/^\.SH /p' "$(dirname "$0")/../cli/dtcheck.1" | grep -c '^\.TP')
[ "$(echo "$list" | wc -l)" = "$entries" ] || { echo "FAIL list: $(echo "$list" | wc -l) rows"; failures=$((failures + 1)); }
echo "$list" | grep -Eq '^portrange +string +portrange +two port numbers joined by "-"' ||
  { echo "FAIL list: portrange row"; failures=$((failures + 1)); }
"$tool" --help | grep -q Usage || { echo "FAIL help"; failures=$((failures + 1)); }
source "$(dirname "$0")/cli_explain_test.sh"

[ $failures = 0 ] && echo "cli ok"
exit $((failures != 0))
