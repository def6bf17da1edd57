# Sourced by cli_test.sh: --explain, --json and the described --list.
fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}

# The result line stays first and as it was; the trace lines are indented.
values=(10.0.0.1 '10.0.0.1 10.1.0.0/16 10.0.0.300' '' ' ' $'a\x1b[2J')
expr='list(or(ip4addr, cidr4))'
plain=$("$tool" "$expr" "${values[@]}"; echo "status $?")
traced=$("$tool" --explain "$expr" "${values[@]}"; echo "status $?")
[ "$(grep -v '^ ' <<<"$traced")" = "$plain" ] || fail "explain: [$traced] less its trace is not [$plain]"
[ "$(grep -c '^ ' <<<"$traced")" -gt 10 ] || fail "explain: no trace in [$traced]"
piped=$(printf '%s\n' "${values[@]}" | "$tool" --explain "$expr")
[ "$piped" = "$(sed '$d' <<<"$traced")" ] || fail "explain from stdin: [$piped]"
grep -q '^    \[3 of 3\] "10.0.0.300"  or(ip4addr, cidr4)  rejected (tried 2 of 2)$' <<<"$traced" ||
  fail "explain: piece 3 of 3 in [$traced]"
# No byte of a value reaches the terminal raw.
LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f-\xff]' <<<"$traced" && fail "explain: raw control bytes"
check explain-quiet 1 "" -- "$tool" -q --explain "'a'" b

# A malformed expression: today's message on stdout, the fault named and a
# caret under it on stderr, with --explain or without.
check explain-syntax 2 "Syntax error, unrecognized function" -- "$tool" --explain 'or(port, portrnge)' 1
caret=$("$tool" --explain 'or(port, portrnge)' 1 2>&1 >/dev/null | tail -n +2)
[ "$caret" = "dtcheck: or(port, portrnge)"$'\n'"                  ^" ] || fail "caret: [$caret]"
# The caret counts the shown width of escaped bytes (a tab shows as \\t).
caret=$("$tool" --explain $'or(\tfoo)' 1 2>&1 >/dev/null | tail -n +2)
[ "$caret" = 'dtcheck: or(\tfoo)'$'\n'"              ^" ] || fail "caret after a tab: [$caret]"
caret=$("$tool" --explain "integer, " 1 2>&1 >/dev/null | tail -n +2)
[ "$caret" = "dtcheck: integer, "$'\n'"                  ^" ] || fail "caret at the end: [$caret]"
[ "$("$tool" 'or(port, portrnge)' 1 2>&1 >/dev/null)" = "$("$tool" --explain 'or(port, portrnge)' 1 2>&1 >/dev/null)" ] ||
  fail "the caret only under --explain"

# --json: every line parses, and each value comes back as it went in.
json_round_trips() {
  # Bytes that are no UTF-8 are written \udcXX, a lone surrogate, which jq
  # reads as U+FFFD (ef bf bd): never as another character, and the line
  # holds the byte's value. ("-" alone would mean standard input, so byte
  # 45 goes in as "--".)
  hostile=()
  for byte in $(seq 1 255); do
    printf -v one "\\x$(printf %02x "$byte")"
    [ "$byte" = 45 ] && one=--
    hostile+=("$one")
  done
  decoded_hex() {  # the hex of what JSON decoding gives back for a single byte
    local b=$1
    if [ "$b" = 45 ]; then printf 2d2d
    elif [ "$b" -lt 128 ]; then printf %02x "$b"
    else printf efbfbd; fi
}
for flags in --json "--json --explain"; do
  out=$("$tool" $flags -- string "${hostile[@]}")
  [ "$(wc -l <<<"$out")" = 255 ] || fail "$flags: $(wc -l <<<"$out") lines for 255 values"
  i=1
  while IFS= read -r -d '' back; do
    got=$(printf '%s' "$back" | od -An -tx1 | tr -d ' \n')
    [ "$got" = "$(decoded_hex $i)" ] || fail "$flags: byte $i came back as $got"
    i=$((i + 1))
  done < <(jq -j '.value, "\u0000"' <<<"$out")
  [ $i = 256 ] || fail "$flags: jq read $((i - 1)) values"
  for byte in $(seq 128 255); do
    grep -q "^{\"value\":\"$(printf '\\\\udc%02x' "$byte")\"" <<<"$(sed -n "${byte}p" <<<"$out")" ||
      fail "$flags: byte $byte is not written \\udc$(printf %02x "$byte"): $(sed -n "${byte}p" <<<"$out")"
  done
  [ "$(jq -r .result <<<"$out" | sort -u)" = string ] || fail "$flags: results"
done
# Well-formed UTF-8 comes back byte for byte; broken sequences as their bytes.
mixed=($'caf\xc3\xa9' $'\xe2\x82\xac \xf0\x9f\x98\x80' $'\xc3\x28' $'\xc0\xaf' $'\xed\xa0\x80' $'\xe2\x82' $'\xc2\x85' '"\\')
want=(636166c3a9 e282ac20f09f9880 efbfbd28 efbfbdefbfbd efbfbdefbfbdefbfbd efbfbdefbfbd c285 225c5c)
out=$("$tool" --json --explain 'list(string)' "${mixed[@]}")
i=0
while IFS= read -r -d '' back; do
  got=$(printf '%s' "$back" | od -An -tx1 | tr -d ' \n')
  [ "$got" = "${want[$i]}" ] || fail "json: value $i came back as $got, not ${want[$i]}"
  i=$((i + 1))
done < <(jq -j '.value, "\u0000"' <<<"$out")
[ $i = ${#mixed[@]} ] || fail "json: jq read $i of ${#mixed[@]} values"
# Every byte but the newline in one line of standard input, under a trace.
line=$(printf '%s' "${hostile[@]}" | tr -d '\n')
out=$(printf '%s\nx y\n' "$line" | "$tool" --json --explain "list(or(string, 'x'))")
[ "$(jq -c '[.result, .trace.verdict, (.trace.children | length)]' <<<"$out" | paste -sd' ')" = \
  '["string","accepted",3] ["string","accepted",2]' ] || fail "json from stdin: $out"
[ "$(jq -r '.trace.children[1].children[0].text' <<<"$out" | head -1)" = string ] ||
  fail "json: nested children"
}
# jq reads the lines back; outside CI a machine without it skips them.
if command -v jq >/dev/null || [ "${CI:-}" = true ]; then
  json_round_trips
else
  echo "jq is not installed here: the --json round trips are skipped"
fi
check json-plain 1 '{"value":"x","result":"none","reason":{"code":"not-the-text","phrase":"differs at byte 1","figures":[1]}}' -- "$tool" --json "'a'" x
# A reason names the "or" argument the value was meant for and the list's
# piece it failed in, as a schema violation's record does; a tie names no
# alternative.
check json-alternative 1 '{"value":"70000","result":"none","reason":{"code":"above-maximum","phrase":"above the maximum 65535 (as port)","figures":[65535],"alternative":"port"}}' -- "$tool" --json 'or(port, portrange)' 70000
check json-piece 1 '{"value":"1 x","result":"none","reason":{"code":"not-whole-number","phrase":"piece 2, '"'x'"': not a whole number (stops at byte 3)","figures":[3],"piece":2}}' -- "$tool" --json 'list(port)' '1 x'
check json-piece-alternative 1 '{"value":"1 99999","result":"none","reason":{"code":"above-maximum","phrase":"piece 2, '"'99999'"': above the maximum 65535 (as port)","figures":[65535],"alternative":"port","piece":2}}' -- "$tool" --json 'list(or(port, portrange))' '1 99999'
check json-tie 1 '{"value":"20","result":"none","reason":{"code":"none-matched","phrase":"none of the 3 alternatives matched: above the maximum 14 (as range(1, 14)); below the minimum 36 (as range(36, 165)); not '"'auto'"'","figures":[3]}}' -- "$tool" --json "or(range(1, 14), range(36, 165), 'auto')" 20
check json-empty 1 '{"value":"","result":"none","reason":{"code":"empty","phrase":"empty","figures":[]},"trace":null}' -- "$tool" --json --explain "'a'" ""
# A rejected value that ends in a carriage return (CRLF line ends) is told
# so in its reason phrase, whatever decided; one with a "\r" elsewhere is not.
cr="; the value ends in a carriage return (\\\\r), as a CRLF line end leaves it"
crlf_cases=(
  "port|80|not-whole-number|not a whole number (stops at byte 3)$cr|3"
  "bool|on|not-bool|not one of 0, off, false, no, disabled, 1, on, true, yes, enabled$cr|"
  "'on'|on|not-the-text|differs at byte 3$cr|3"
  "or(port, portrange)|8000-8080|not-whole-number|not a whole number (stops at byte 10) (as portrange)$cr|10|,\"alternative\":\"portrange\""
)
for row in "${crlf_cases[@]}"; do
  IFS='|' read -r code value reason phrase figures places <<<"$row"
  check "crlf-$code" 1 "{\"value\":\"$value\\r\",\"line\":1,\"result\":\"none\",\"reason\":{\"code\":\"$reason\",\"phrase\":\"$phrase\",\"figures\":[$figures]$places}}" \
    -- sh -c "printf '%s\\r\\n' \"\$2\" | \"\$1\" --json \"\$3\"" sh "$tool" "$value" "$code"
done
check crlf-inside 1 '{"value":"8\r0","result":"none","reason":{"code":"not-whole-number","phrase":"not a whole number (stops at byte 2)","figures":[2]}}' \
  -- "$tool" --json port $'8\r0'
check crlf-accepted 0 '{"value":"x\r","result":"string"}' -- "$tool" --json string $'x\r'

# A package that is not there is told with the directory looked in: the
# --confdir, else UCI_CONFDIR, else the system's.
empty_store=$(mktemp -d)
check no-package-confdir 1 '{"value":"lan","result":"none","reason":{"code":"no-package","phrase":"no package '"'network'"' in '"$empty_store"'","figures":[]}}' \
  -- "$tool" --json --confdir "$empty_store" "uci('network', '@interface')" lan
check no-package-environment 1 "none
  \"lan\"  uci('network', '@interface')  rejected: no package 'network' in $empty_store" \
  -- env UCI_CONFDIR="$empty_store" "$tool" --explain "uci('network', '@interface')" lan
check no-package-system 1 '{"value":"lan","result":"none","reason":{"code":"no-package","phrase":"no package '"'no_such_package'"' in /etc/config","figures":[]}}' \
  -- env UCI_CONFDIR= "$tool" --json "uci('no_such_package', '@interface')" lan
printf "network.lan.proto uci('nowhere', '@interface')\n" >"$empty_store/rules"
mkdir "$empty_store/config"
printf "config interface 'lan'\n\toption proto 'static'\n" >"$empty_store/config/network"
check no-package-schema 1 "$empty_store/config/network:2: network.lan.proto: 'static' is not uci('nowhere', '@interface'): no package 'nowhere' in $empty_store/config" \
  -- "$tool" --schema "$empty_store/rules" --confdir "$empty_store/config"
rm -rf "$empty_store"

# Values from standard input carry their line; each none its reason.
check json-lines 1 '{"value":"80","line":1,"result":"number"}
{"value":"70000","line":2,"result":"none","reason":{"code":"above-maximum","phrase":"above the maximum 65535","figures":[65535]}}' -- sh -c "printf '80\\n70000\\n' | \"\$1\" --json port" sh "$tool"
check explain-lines 0 '  "80"  port  accepted (records number)
  "70000"  port  rejected: above the maximum 65535' -- sh -c "printf '80\\n70000\\n' | \"\$1\" --explain port | grep '^ '" sh "$tool"

# --list NAME prints the name's row of --list.
while read -r name kind args meaning; do
  [ "$("$tool" --list "$name")" = "$(grep -E "^$name " <<<"$list")" ] || fail "list $name"
  case $kind in none | bool | number | string) ;; *) fail "list $name: kind $kind" ;; esac
  case $args in "$name" | "$name("* | "$name[("*) ;; *) fail "list $name: arguments $args" ;; esac
  [ -n "$meaning" ] || fail "list $name: no meaning"
done <<<"$list"
# Every listed name is one the compiler knows (an expression holds at most
# 30 elements, so two halves).
names=($(awk '{print $1}' <<<"$list"))
for half in "${names[*]:0:22}" "${names[*]:22}"; do
  "$tool" -q "${half// /, }" x >/dev/null 2>&1
  [ $? -le 1 ] || fail "list: not all datatype names: $half"
done
check list-unknown 2 "" -- "$tool" --list nosuch
[ -n "$("$tool" --list $'no\x1bsuch' 2>&1 >/dev/null | grep -F 'no\x1bsuch')" ] || fail "list: unknown name shown"
[ "$("$tool" $'--\x1b[2J' x 2>&1 >/dev/null | head -1)" = "dtcheck: unknown option '--\\x1b[2J'" ] ||
  fail "unknown option shown raw"
