#!/bin/bash
# The manual page: groff formats it without a warning, it names every
# datatype of the registry and every option of --help, and cmake --install
# puts it under share/man/man1.
#   manual_test.sh PAGE TOOL BUILD_DIR
set -u
page=$1 tool=$2 build=$3
failures=0
fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}

# Outside CI a machine without groff skips the row (apt-get install groff-base).
if ! command -v groff >/dev/null; then
  echo "groff is not installed here"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
warnings=$(groff -ww -man -z "$page" 2>&1) || fail "groff exit status"
[ -z "$warnings" ] || fail "groff: $warnings"
# As man(1) renders it for a terminal, whose lines are filled and adjusted:
# its default width, and terminals of 70 to 132 columns.
for width in "" 70 80 100 132; do
  warnings=$(groff -ww -man -Tutf8 ${width:+-rLL=${width}n} "$page" 2>&1 >/dev/null) ||
    fail "groff -Tutf8 ${width:+at $width columns: }exit status"
  [ -z "$warnings" ] || fail "groff -Tutf8 ${width:+at $width columns}: $warnings"
done

# Between one section heading and the next.
section() { sed -n "/^\.SH $1\$/,/^\.SH /p" "$page"; }
datatypes=$(section DATATYPES)
names=$("$tool" --list | awk '{print $1}')
for name in $names; do
  grep -Eq "^\\\\fB$name(\\\\fR|\\(|\\[)" <<<"$datatypes" || fail "no entry for $name"
done
entries=$(grep -c '^\.TP' <<<"$datatypes")
[ "$(wc -l <<<"$names")" = "$entries" ] || fail "--list gave $(wc -l <<<"$names") names, DATATYPES $entries entries"

# Options as --help lists them, each in a tag of OPTIONS as the page writes
# it (\- for -).
options=$(section OPTIONS | awk '/^\.TP/ { getline; print }')
for option in $("$tool" --help | awk '/^ +-/ { sub(",", "", $1); print $1; if ($2 ~ /^--/) print $2 }'); do
  grep -Eq -- "(^| )${option//-/\\\\-}( |$)" <<<"$options" || fail "option $option not described"
done
[ "$("$tool" --help | grep -Ec '^ +-')" -ge 8 ] || fail "--help lists too few options"

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"
cmp -s "$page" "$prefix/share/man/man1/dtcheck.1" || fail "not installed as share/man/man1/dtcheck.1"

[ $failures = 0 ] && echo "manual ok"
exit $((failures != 0))
