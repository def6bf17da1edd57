#!/bin/bash
# What the tool tells on standard error of a malformed expression (the fault
# named, a caret under it, the nearest name, the node count) and of an
# element the compiler leaves out; under --json, the fault as one object on
# standard output. One row per case; the engine's line on standard output
# stays as dt_parse writes it.
set -u
tool=$1
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
have_jq=false
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if command -v jq >/dev/null || [ "${CI:-}" = true ]; then have_jq=true; fi

# fault EXPRESSION STDOUT PHRASE POSITION [TOKEN [SUGGESTION]]: a malformed
# expression checked against one value, as text and as JSON.
fault() {
  local code=$1 message=$2 phrase=$3 position=$4 token=${5-} suggestion=${6-}
  local out err status
  out=$("$tool" "$code" 80 2>/dev/null)
  status=$?
  err=$("$tool" "$code" 80 2>&1 >/dev/null)
  [ "$status" = 2 ] || fail "[$code]: status $status"
  [ "$out" = "$message" ] || fail "[$code]: stdout [$out] (want [$message])"
  local want
  want="dtcheck: $phrase"$'\n'"dtcheck: ${code//\\/\\\\}"$'\n'"$(printf '%*s^' $((9 + position)) '')"
  [ "$err" = "$want" ] || fail "[$code]: stderr"$'\n'"$err"$'\n'"want"$'\n'"$want"
  out=$("$tool" --json "$code" 80 2>/dev/null)
  status=$?
  [ "$status" = 2 ] || fail "[$code] --json: status $status"
  [ "$(wc -l <<<"$out")" = 1 ] || fail "[$code] --json: [$out] is not one line"
  if $have_jq; then
    jq -e --arg m "$message" --arg p "$phrase" --arg c "$code" --argjson at "$position" \
      --arg t "$token" --arg s "$suggestion" \
      '.message == $m and .error == $p and .position == $at and .expression == $c
       and (.token // "") == $t and (.suggestion // "") == $s' <<<"$out" >/dev/null ||
      fail "[$code] --json: $out"
  fi
}

# left EXPRESSION RESULT PHRASE POSITION: an expression that compiles with an
# element left out: the value is still checked, the warning comes first.
left() {
  local code=$1 result=$2 phrase=$3 position=$4
  local out err
  out=$("$tool" "$code" 80 2>/dev/null)
  err=$("$tool" "$code" 80 2>&1 >/dev/null)
  [ "$out" = "$result" ] || fail "[$code]: stdout [$out] (want [$result])"
  local want
  want="dtcheck: $phrase"$'\n'"dtcheck: ${code//\\/\\\\}"$'\n'"$(printf '%*s^' $((9 + position)) '')"
  [ "$err" = "$want" ] || fail "[$code]: stderr"$'\n'"$err"$'\n'"want"$'\n'"$want"
  out=$("$tool" --json "$code" 80 2>/dev/null)
  # (a value answered none carries its reason after the result)
  [[ $out == "{\"value\":\"80\",\"result\":\"$result\""[,}]* ]] || fail "[$code] --json: $out"
}

UNKNOWN="Syntax error, unrecognized function"
AFTER_NAME="Syntax error, expected '(' or EOF after function label"
AFTER_LITERAL="Syntax error, expected ',' after literal"
UNTERMINATED="Syntax error, unterminated string"
TOO_LONG="Syntax error, expression too long"

# A name the registry lacks: named, and the nearest name when it is near.
fault 'or(port, portrnge)' "$UNKNOWN" "unrecognized function 'portrnge'; did you mean 'portrange'?" 9 portrnge portrange
fault 'ip4adr' "$UNKNOWN" "unrecognized function 'ip4adr'; did you mean 'ip4addr'?" 0 ip4adr ip4addr
fault 'list(ipaddr), hsotname' "$UNKNOWN" "unrecognized function 'hsotname'; did you mean 'hostname'?" 14 hsotname hostname
fault 'INTEGER' "$UNKNOWN" "unrecognized function 'INTEGER'; did you mean 'integer'?" 0 INTEGER integer
fault 'range(1, 5), bogus' "$UNKNOWN" "unrecognized function 'bogus' (dtcheck --list names them all)" 13 bogus
fault 'or(port, )' "$UNKNOWN" "expected a datatype name, a number or a quoted text, found ')'" 9
fault "$(printf 'x%.0s' $(seq 1 70))" "$UNKNOWN" "unrecognized function '$(printf 'x%.0s' $(seq 1 64))...' (dtcheck --list names them all)" 0 "$(printf 'x%.0s' $(seq 1 70))"
fault 'or(%x)' "$UNKNOWN" "expected a datatype name, a number or a quoted text, found '%x'" 3
# What follows a name or a literal.
fault 'port-range' "$AFTER_NAME" "after the name 'port', expected '(' or the element's end, found '-range'" 4 -range
fault 'or(port 8)' "$AFTER_NAME" "after the name 'port', expected '(' or the element's end, found '8'" 8 8
fault "or('a', 5 x)" "$AFTER_LITERAL" "after the literal 5, expected ',' or the element's end, found 'x'" 10 x
fault "'on'off" "$AFTER_LITERAL" "after the literal 'on', expected ',' or the element's end, found 'off'" 4 off
# Quotes the splitter cuts.
fault "or('a,b')" "$UNTERMINATED" "unterminated string: the quote here is not closed within its element (a ',' or ')' splits a quoted text unless a backslash precedes it)" 3 "'"
fault "'abc" "$UNTERMINATED" "unterminated string: the quote here is not closed within its element" 0 "'"
fault 'port, ' "Syntax error, unexpected EOF" "expected an element, found the end of the expression" 6
# The node limit: 30 written nodes; or and 30 numbers are 31. The caret
# stands at the first node past the limit.
thirty=$(seq -s, 0 29)
fault "or($thirty)" "$TOO_LONG" "expression too long: 31 nodes; at most 30 (each name, number and quoted text is one)" 80
fault "$(seq -s, 0 32)" "$TOO_LONG" "expression too long: 33 nodes; at most 30 (each name, number and quoted text is one)" 80
fault "$(seq -s, 1 1200)" "$TOO_LONG" "expression too long: 100 nodes or more; at most 30 (each name, number and quoted text is one)" 81
"$tool" -q "or($(seq -s, 0 28))" 1 2>/dev/null
[ $? = 0 ] || fail "or and 29 numbers: 30 nodes are not refused"
# Bytes of the expression reach the terminal escaped; the caret counts
# their shown width.
err=$("$tool" $'or(\x1b[2J)' 1 2>&1 >/dev/null)
[ "$err" = "dtcheck: expected a datatype name, a number or a quoted text, found '\\x1b[2J'"$'\n'"dtcheck: or(\\x1b[2J)"$'\n'"            ^" ] ||
  fail "escaped: [$err]"
if $have_jq; then
  [ "$("$tool" --json $'or(\x1b[2J)' 1 2>/dev/null | jq -r .expression)" = $'or(\x1b[2J)' ] ||
    fail "escaped: the JSON expression does not come back"
fi

# Elements the compiler leaves out, warned of, with the answers unchanged.
left 'port, range(1,' number "element 'range(1,' is ignored: its '(' is never closed" 6
left 'range(1, 65535' none "element 'range(1, 65535' is ignored: its '(' is never closed" 0
left "'a(b', port" none "element ''a(b', port' is ignored: its '(' is never closed (a '(' inside a quoted text counts too)" 0
left 'port, range\' number "element 'range\\\\' is ignored: it ends in a backslash, which escapes the end" 6
# No warning when nothing is left out.
[ -z "$("$tool" 'or(port, range(1, 5))' 80 2>&1 >/dev/null)" ] || fail "a warning for a whole expression"

# -q keeps standard output empty for a malformed expression too: the fault
# is told on standard error, as without -q, and the exit status is 2.
for code in 'or(port, portrnge)' 'port x' "$(printf 'or(%s)' "$(seq -s, 0 30)")" "'a,b'"; do
  for flags in -q "-q --json" "-q --explain"; do
    # shellcheck disable=SC2086
    out=$("$tool" $flags "$code" 80 2>"$scratch/err")
    status=$?
    [ "$status" = 2 ] || fail "[$code] $flags: status $status"
    [ -z "$out" ] || fail "[$code] $flags: standard output [$out]"
    [ "$(cat "$scratch/err")" = "$("$tool" "$code" 80 2>&1 >/dev/null)" ] ||
      fail "[$code] $flags: standard error [$(cat "$scratch/err")] is not what it is without -q"
  done
done

# defect EXPRESSION RESULT PHRASE POSITION: an expression that compiles with
# a fault the engine takes without a word. The same lines on standard error
# in every mode, the answer and the exit status those of dt_parse; under
# --strict-expression the same lines and answer, and exit status 2.
defect() {
  local code=$1 result=$2 phrase=$3 position=$4
  local want status
  want="dtcheck: $phrase"$'\n'"dtcheck: ${code//\\/\\\\}"$'\n'"$(printf '%*s^' $((9 + position)) '')"
  local plain_status=0
  [ "$result" = none ] && plain_status=1
  local mode
  for mode in "" -q --json --explain "--json --explain" stdin; do
    if [ "$mode" = stdin ]; then
      echo 80 | "$tool" "$code" >"$scratch/out" 2>"$scratch/err"
    else
      # shellcheck disable=SC2086
      "$tool" $mode "$code" 80 >"$scratch/out" 2>"$scratch/err"
    fi
    status=$?
    [ "$status" = "$plain_status" ] || fail "[$code] ${mode:-text}: status $status (want $plain_status)"
    [ "$(cat "$scratch/err")" = "$want" ] ||
      fail "[$code] ${mode:-text}: stderr"$'\n'"$(cat "$scratch/err")"$'\n'"want"$'\n'"$want"
  done
  [ "$("$tool" "$code" 80 2>/dev/null)" = "$result" ] || fail "[$code]: stdout is not [$result]"
  local out
  out=$("$tool" --strict-expression "$code" 80 2>"$scratch/err")
  status=$?
  [ "$status" = 2 ] || fail "[$code] --strict-expression: status $status (want 2)"
  [ "$out" = "$result" ] || fail "[$code] --strict-expression: stdout [$out] (want [$result])"
  [ "$(cat "$scratch/err")" = "$want" ] || fail "[$code] --strict-expression: stderr $(cat "$scratch/err")"
  "$tool" -q --strict-expression "$code" 80 2>/dev/null
  [ $? = 2 ] || fail "[$code] -q --strict-expression: not status 2"
}
defect 'range(1)' none "'range(1)' lacks its max: range(min, max) takes 2 arguments" 0
defect 'min()' none "'min()' has no argument: min(minimum) takes 1 argument" 0
defect 'or(port, range(1))' number "'range(1)' lacks its max: range(min, max) takes 2 arguments" 9
defect 'or()' none "'or()' has no argument: or(type, ...) takes at least 1 argument" 0
defect 'list()' none "'list()' has no argument: list(type) takes 1 argument" 0
defect 'not(port, bool)' none "'not(port, bool)' has 2 arguments: not(type) takes 1, and ignores argument 2" 0
defect 'port(5)' number "'port(5)' has 1 argument: port takes none, and ignores argument 1" 0
defect 'range(1, 100, 3, 4)' number "'range(1, 100, 3, 4)' has 4 arguments: range(min, max) takes 2, and ignores argument 3 on" 0
defect "uci('network', 'lan', 'proto', 'x')" none "'uci('network', 'lan', 'proto', 'x')' has 4 arguments: uci(package, section[, option]) takes at most 3, and ignores argument 4" 0
defect "uci(network, '@interface')" none "argument 1 of 'uci(network, '@interface')', its package, is not a quoted text" 4
defect "uci('network', 5)" none "argument 2 of 'uci('network', 5)', its section, is not a quoted text" 15
defect 'regex(5)' none "argument 1 of 'regex(5)', its pattern, is not a quoted text" 6
defect "range('1', 100)" none "argument 1 of 'range('1', 100)', its min, is not a number" 6
defect 'range(port, 100)' none "argument 1 of 'range(port, 100)', its min, is not a number" 6
defect "string('x', 8)" string "argument 1 of 'string('x', 8)', its min, is not a number and is skipped" 7
defect '' none "the expression has no element, so no value matches it" 0
defect ',' none "the expression has no element, so no value matches it" 0
defect 'or(port, portrange' none "element 'or(port, portrange' is ignored: its '(' is never closed" 0
# Whole expressions: every argument count and kind the rows take.
for code in 'range(1, 5)' 'integer(16)' 'string' 'string(1)' 'string(1, 8)' 'hexstring(2, 4)' "regex('[0-9]+')" \
            "uci('network', '@interface')" "uci('network', 'lan', 'proto')" 'or(port, 5, "x")' 'not(5)' \
            'list(or(ip4addr, cidr4))' 'neg(bool)' 'and(min(1), max(5))'; do
  [ -z "$("$tool" --strict-expression "$code" 80 2>&1 >/dev/null)" ] || fail "[$code]: a fault told of a whole expression"
  "$tool" -q --strict-expression "$code" 80 2>/dev/null
  [ $? != 2 ] || fail "[$code]: --strict-expression refuses a whole expression"
done
case $("$tool" --list --strict-expression 2>&1) in
  *"--strict-expression does not go with --list"*) ;;
  *) fail "--strict-expression is taken with --list" ;;
esac

[ $failures = 0 ] && echo "cli diagnostics ok"
exit $((failures != 0))
