#!/bin/bash
# The tool's options: one table read the same way in every mode. Each case
# gives the exit status, the exact standard output and a piece of standard
# error that must be there (or "" for none at all).
set -u
# Absolute, as some cases run it from another directory.
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
nl=$'\n'
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# case NAME STATUS STDOUT STDERR_PIECE -- COMMAND...
case_of() {
  local name=$1 want_status=$2 want_out=$3 want_err=$4
  shift 5
  "$@" >"$scratch/out" 2>"$scratch/err"
  local status=$? out err
  out=$(cat "$scratch/out")
  err=$(cat "$scratch/err")
  [ "$status" = "$want_status" ] || fail "$name: status $status (want $want_status); stderr [$err]"
  [ "$out" = "$want_out" ] || fail "$name: output [$out] (want [$want_out])"
  if [ -z "$want_err" ]; then
    [ -z "$err" ] || fail "$name: stderr [$err] (want none)"
  else
    grep -qF -- "$want_err" <<<"$err" || fail "$name: stderr [$err] lacks [$want_err]"
  fi
}

port_row=$("$tool" --list port)
ipaddr_row=$("$tool" --list ipaddr)
[ -n "$port_row" ] && [ -n "$ipaddr_row" ] || fail "--list NAME gives no row"

# --list: NAME attached, several NAMEs, the options after them, unknown names.
case_of list-attached 0 "$port_row" "" -- "$tool" --list=port
case_of list-several 0 "$port_row$nl$ipaddr_row" "" -- "$tool" --list port ipaddr
case_of list-attached-and-more 0 "$ipaddr_row$nl$port_row" "" -- "$tool" --list=ipaddr port
case_of list-option-after 0 "$port_row" "" -- "$tool" port --list
case_of list-unknown-and-known 2 "$port_row" "dtcheck: no datatype named 'nosuch' (dtcheck --list names" -- "$tool" --list nosuch port
case_of list-suggests 2 "" "dtcheck: no datatype named 'portrnge'; did you mean 'portrange'?" -- "$tool" --list portrnge
case_of list-suggests-case 2 "" "did you mean 'ip4addr'?" -- "$tool" --list IP4ADDR
case_of list-empty-name 2 "" "dtcheck: --list needs a name" -- "$tool" --list=
case_of list-quiet 0 "" "" -- "$tool" -q --list port
case_of list-quiet-unknown 2 "" "no datatype named 'nosuch'" -- "$tool" --list nosuch -q
case_of list-explain 2 "" "dtcheck: --explain does not go with --list" -- "$tool" --list --explain
case_of list-and-schema 2 "" "dtcheck: --list and --schema do not go together" -- "$tool" --list --schema x
case_of list-strict 2 "" "dtcheck: --strict does not go with --list" -- "$tool" --list --strict

# --strict and the modes: it needs --schema.
case_of strict-alone 2 "" "dtcheck: --strict needs --schema" -- "$tool" --strict port 80
case_of strict-after 2 "" "dtcheck: --strict needs --schema" -- "$tool" port 80 --strict

# Options after operands, up to "--"; negative numbers and "-" are values.
case_of quiet-after 1 "" "" -- "$tool" "'a'" b -q
case_of json-after 1 '{"value":"b","result":"none","reason":{"code":"not-the-text","phrase":"differs at byte 1","figures":[1]}}' "" -- "$tool" "'a'" b --json
case_of json-between 1 '{"value":"a","result":"string"}'"$nl"'{"value":"b","result":"none","reason":{"code":"not-the-text","phrase":"differs at byte 1","figures":[1]}}' "" -- "$tool" "'a'" a --json b
case_of option-as-value 1 "none" "" -- "$tool" "'a'" -- -q
case_of dashes-as-value 0 "string" "" -- "$tool" -- "'--'" --
case_of negative-numbers 0 "number${nl}number" "" -- "$tool" 'range(-10, 0)' -5 -0
case_of negative-fraction 0 "number" "" -- "$tool" float -.5
case_of dash-is-stdin 0 "string${nl}string" "" -- bash -c "echo x | '$tool' string - y"
case_of unknown-after 2 "" "dtcheck: unknown option '-x'" -- "$tool" "'a'" a -x
case_of letters-joined-unknown 2 "" "dtcheck: unknown option '-x' in '-qx'" -- "$tool" -qx "'a'" a
case_of long-name-whole 2 "" "dtcheck: unknown option '--jsonx'" -- "$tool" --jsonx "'a'" a
case_of no-value-taken 2 "" "dtcheck: --json takes no value" -- "$tool" --json=yes "'a'" a
case_of confdir-missing 2 "" "dtcheck: --confdir needs a directory" -- "$tool" "'a'" a --confdir
case_of confdir-empty 2 "" "dtcheck: --confdir needs a directory" -- "$tool" --confdir= "'a'" a
case_of schema-missing 2 "" "dtcheck: --schema needs a file" -- "$tool" --schema=
case_of help-over-others 0 "$("$tool" --help)" "" -- "$tool" --json --help --strict
case_of version-over-others 0 "$("$tool" --version)" "" -- "$tool" --list --version
case_of no-expression 2 "" "Usage: dtcheck" -- "$tool" --json

# Habits of other tools: letters joined, a letter's value attached or next,
# long names abbreviated where only one begins so, and --help or --version
# answering beside a fault.
help_text=$("$tool" --help)
version_text=$("$tool" --version)
fixture=$(cd "$(dirname "$0")/fixtures/schema" && pwd)
violations=$(cd "$fixture" && "$tool" --schema network-device.schema --confdir config)
case_of jobs-attached 1 "$violations" "" -- bash -c "cd '$fixture' && '$tool' --schema network-device.schema --confdir config -j4"
case_of quiet-jobs-joined 1 "" "" -- bash -c "cd '$fixture' && '$tool' --schema network-device.schema --confdir config -qj 2"
case_of quiet-jobs-attached 1 "" "" -- bash -c "cd '$fixture' && '$tool' -qj1 --schema network-device.schema --confdir config"
case_of jobs-joined-bad 2 "" "dtcheck: --jobs" -- bash -c "cd '$fixture' && '$tool' --schema network-device.schema --confdir config -jq"
case_of quiet-help-joined 0 "$help_text" "" -- "$tool" -qh
case_of letter-value-missing 2 "" "dtcheck: --jobs needs a number" -- "$tool" --schema x -qj
case_of abbreviated 0 '{"value":"80","result":"number"}' "" -- "$tool" --js port 80
case_of abbreviated-value 1 "$violations" "" -- bash -c "cd '$fixture' && '$tool' --sch=network-device.schema --confdir config"
: >"$scratch/no-directories"  # a list that names none (a list is a regular file)
case_of abbreviated-value-next 1 "" "" -- bash -c "cd '$fixture' && '$tool' --sche network-device.schema --confdir-f '$scratch/no-directories' --confdir config --qu"
case_of abbreviated-attached 0 "$("$tool" --list port)" "" -- "$tool" --li=port
case_of abbreviated-whole-wins 0 "number" "" -- "$tool" --confdir / port 80
case_of ambiguous 2 "" "dtcheck: ambiguous option '--s': --schema or --strict" -- "$tool" --s x
case_of ambiguous-prefix 2 "" "dtcheck: ambiguous option '--confd': --confdir or --confdir-from" -- "$tool" --confd / port 80
case_of version-beside-unknown 0 "$version_text" "" -- "$tool" --bogus --version
case_of version-before-unknown 0 "$version_text" "" -- "$tool" --version -x port
case_of version-abbreviated 0 "$version_text" "" -- "$tool" --vers --list --schema x
case_of help-beside-unknown 0 "$help_text" "" -- "$tool" --nope -h
case_of version-after-end-is-operand 1 "none" "" -- "$tool" port -- --version

# A --confdir that is not a directory is a usage error in every mode that
# reads a store, told in one line before anything is checked or written;
# UCI_CONFDIR is no option and stays the store's business.
absent=$scratch/absent
touch "$scratch/plain"
case_of confdir-absent-value 2 "" "dtcheck: $absent: no such directory" -- "$tool" --confdir "$absent" port 80
case_of confdir-absent-after 2 "" "dtcheck: $absent: no such directory" -- "$tool" port 80 --confdir="$absent"
case_of confdir-absent-uci 2 "" "dtcheck: $absent: no such directory" -- "$tool" --confdir "$absent" "uci('network', '@interface')" lan
case_of confdir-absent-bulk 2 "" "dtcheck: $absent: no such directory" -- bash -c "echo 80 | '$tool' --confdir '$absent' port"
case_of confdir-absent-explain 2 "" "dtcheck: $absent: no such directory" -- "$tool" --explain --json --confdir "$absent" port 80
case_of confdir-plain-file 2 "" "dtcheck: $scratch/plain: not a directory" -- "$tool" --confdir "$scratch/plain" port 80
case_of confdir-absent-infer 2 "" "dtcheck: $absent: no such directory" -- "$tool" --infer --confdir "$scratch" --confdir "$absent"
case_of confdir-absent-schema 2 "" "dtcheck: $absent: no such directory" -- bash -c "cd '$fixture' && '$tool' --schema network-device.schema --confdir '$absent' -q"
case_of confdir-env-absent 1 "none" "" -- env UCI_CONFDIR="$absent" "$tool" "uci('network', '@interface')" lan
case_of confdir-last-present 0 "number" "" -- "$tool" --confdir "$scratch" port 80

# A usage error is one line, then the way to the help; the whole help is
# only for --help.
for args in "--bogus port 80" "--json" "-qx port" "--json=1 port" "--strict port 80" "--list --explain" "--s x"; do
  # shellcheck disable=SC2086
  err=$("$tool" $args 2>&1 >/dev/null)
  [ "$(printf '%s\n' "$err" | wc -l)" = 2 ] && [ "$(printf '%s\n' "$err" | tail -n 1)" = "dtcheck: try 'dtcheck --help'" ] ||
    fail "usage error of '$args' is not one line and the hint: [$err]"
done

# --help fits a terminal of 80 columns, however wide the widest option.
wide=$("$tool" --help | awk 'length > 80')
[ -z "$wide" ] || fail "--help: lines over 80 columns: $wide"

# --json --list: one object per name, with what the text row holds.
case_of json-list-one 0 '{"name":"port","result":"number","arguments":"port","meaning":"'"$(awk '{ $1 = $2 = $3 = ""; sub(/^ +/, ""); print }' <<<"$port_row")"'"}' "" -- "$tool" --json --list port
if command -v jq >/dev/null || [ "${CI:-}" = true ]; then
  [ "$("$tool" --list --json | jq -r '[.name, .result, .arguments, .meaning] | @tsv' |
    awk -F'\t' '{ printf "%-12s %-7s %-32s %s\n", $1, $2, $3, $4 }')" = "$("$tool" --list)" ] ||
    fail "json-list: not the rows of --list"
  [ "$("$tool" --list --json | jq -s length)" = "$("$tool" --list | wc -l)" ] || fail "json-list: count"
fi

# A write that fails is exit status 2 in every mode, with a message.
if [ -w /dev/full ]; then
  fixture=$(cd "$(dirname "$0")/fixtures/schema" && pwd)
  for args in "--list" "--list port" "--json --list" "--help" "--version" "port 80" "--json port 80" \
    "--explain port 80" "--schema $fixture/network-device.schema --confdir $fixture/config"; do
    # shellcheck disable=SC2086
    "$tool" $args >/dev/full 2>"$scratch/err"
    status=$?
    [ "$status" = 2 ] || fail "/dev/full: $args: status $status"
    grep -q 'output error' "$scratch/err" || fail "/dev/full: $args: stderr [$(cat "$scratch/err")]"
  done
  echo 80 | "$tool" port >/dev/full 2>/dev/null
  [ $? = 2 ] || fail "/dev/full: values from standard input"
fi

[ $failures = 0 ] && echo "cli options ok"
exit $((failures != 0))
