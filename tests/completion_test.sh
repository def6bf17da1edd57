#!/bin/bash
# The shell completion installed for bash, run in bash: `complete -p` shows
# it bound to dtcheck, and the completion function, given a command line as
# bash would cut it, offers the options of --help, the names of --list in an
# expression, files after --schema and directories after --confdir. zsh's,
# where zsh is installed, is loaded and its function defined.
# With BUILD_DIR, the files that `cmake --install` puts under a prefix are
# the ones run.
#   tests/completion_test.sh TOOL SOURCE_DIR [BUILD_DIR]
set -u
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source_dir=$2
build_dir=${3:-}
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The function runs `dtcheck` as the command line names it: this build's.
mkdir "$scratch/bin"
ln -s "$tool" "$scratch/bin/dtcheck"
PATH=$scratch/bin:$PATH

bash_file=$source_dir/cli/completion/dtcheck.bash
zsh_dir=$source_dir/cli/completion
if [ -n "$build_dir" ]; then
  cmake --install "$build_dir" --prefix "$scratch/prefix" >"$scratch/install" 2>&1 || fail "install: $(cat "$scratch/install")"
  bash_file=$scratch/prefix/share/bash-completion/completions/dtcheck
  zsh_dir=$scratch/prefix/share/zsh/site-functions
  [ -f "$bash_file" ] || fail "cmake --install puts no share/bash-completion/completions/dtcheck"
  [ -f "$zsh_dir/_dtcheck" ] || fail "cmake --install puts no share/zsh/site-functions/_dtcheck"
fi
# shellcheck source=../cli/completion/dtcheck.bash
source "$bash_file"
[ "$(complete -p dtcheck)" = "complete -F _dtcheck dtcheck" ] || fail "complete -p: $(complete -p dtcheck 2>&1)"

# offered WORD...: what the function offers for the last word, one a line, sorted.
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _dtcheck dtcheck "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
}
nl=$'\n'
expect() {  # expect NAME WANT -- WORD...
  local name=$1 want=$2
  shift 3
  local got
  got=$(offered "$@")
  [ "$got" = "$want" ] || fail "$name: offered [$got] (want [$want])"
}

names=$("$tool" --list | awk '{print $1}' | sort)
[ "$(wc -l <<<"$names")" -gt 40 ] || fail "--list gave too few names: $names"
po_names=$(grep '^po' <<<"$names")
[ "$po_names" = "port${nl}portrange" ] || fail "names beginning po: $po_names"

# Options, as --help has them.
expect long-abbreviated "--schema" -- dtcheck --sch
expect long-two "--confdir${nl}--confdir-from" -- dtcheck --confd
expect long-new "--strict${nl}--strict-expression" -- dtcheck --stri
all_options=$(offered dtcheck -)
for option in -q -j -h --quiet --explain --json --confdir --confdir-from --jobs --list --schema --strict \
              --strict-expression --infer --min-sections --help --version; do
  grep -qx -- "$option" <<<"$all_options" || fail "'-' does not offer $option: $all_options"
done
help_options=$("$tool" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
for option in $help_options; do
  grep -qx -- "$option" <<<"$all_options" || fail "'-' does not offer $option of --help"
done

# Datatype names: the expression's first word, and after "(" or "," in it,
# what was typed before the name kept; bash's own cut at "(" too.
ip_names=$(grep '^ip' <<<"$names")
expect expression-start "$ip_names" -- dtcheck ip
expect expression-quoted "$(sed "s/^/'/" <<<"$ip_names")" -- dtcheck "'ip"
expect expression-double-quoted "$(sed 's/^/"/' <<<"$ip_names")" -- dtcheck '"ip'
expect after-paren "'or(port${nl}'or(portrange" -- dtcheck "'or(po"
expect after-comma "'or(port, ip4addr" -- dtcheck "'or(port, ip4"
expect after-comma-tight "or(port,portrange" -- dtcheck "or(port,portr"
expect nested "list(or(host, ip4addr" -- dtcheck "list(or(host, ip4"
expect cut-at-paren "port${nl}portrange" -- dtcheck "or" "(" "po"
expect after-options "port${nl}portrange" -- dtcheck -q --confdir /tmp po
expect every-name "$names" -- dtcheck ""
expect not-a-value "" -- dtcheck port po
expect not-a-package "" -- dtcheck --schema x.schema ne
expect not-after-list "" -- dtcheck --list po
expect after-end "port${nl}portrange" -- dtcheck -- po

# Files after --schema and --confdir-from, directories only after --confdir.
mkdir -p "$scratch/tree/configs" "$scratch/tree/cold"
touch "$scratch/tree/c.schema" "$scratch/tree/cfile"
expect schema-files "$scratch/tree/c.schema${nl}$scratch/tree/cfile${nl}$scratch/tree/cold${nl}$scratch/tree/configs" \
  -- dtcheck --schema "$scratch/tree/c"
expect schema-equals "$scratch/tree/c.schema${nl}$scratch/tree/cfile${nl}$scratch/tree/cold${nl}$scratch/tree/configs" \
  -- dtcheck --schema = "$scratch/tree/c"
expect confdir-from-files "$scratch/tree/c.schema${nl}$scratch/tree/cfile${nl}$scratch/tree/cold${nl}$scratch/tree/configs" \
  -- dtcheck --confdir-from "$scratch/tree/c"
expect confdir-directories "$scratch/tree/cold${nl}$scratch/tree/configs" -- dtcheck --confdir "$scratch/tree/c"
expect confdir-equals "$scratch/tree/cold${nl}$scratch/tree/configs" -- dtcheck --confdir = "$scratch/tree/c"
expect jobs-nothing "" -- dtcheck --schema x -j ""
# Values of the options that have a fixed set; an option's value is no expression.
expect format-values "github${nl}json${nl}sarif${nl}text" -- dtcheck --format ""
expect format-equals "json" -- dtcheck --format = j
expect fail-on-values "error${nl}warning" -- dtcheck --schema x --fail-on ""
expect after-format "port${nl}portrange" -- dtcheck --format json po
expect after-format-equals "port${nl}portrange" -- dtcheck --format = json po

# zsh's, with the completion system's calls stood in for.
if command -v zsh >/dev/null; then
  got=$(zsh -f "$source_dir/tests/completion_zsh.zsh" "$zsh_dir" 2>&1)
  want="--schema
--confdir|--confdir-from
$(tr '\n' '|' <<<"$ip_names" | sed 's/|$//')
or(port|or(portrange
or(port, ip4addr


files:
files:-/
files:-/
github|json|sarif|text
port|portrange"
  [ "$got" = "$want" ] || fail "zsh: offered"$'\n'"$got"$'\n'"want"$'\n'"$want"
elif [ "${CI:-}" = true ]; then
  fail "zsh is not installed (apt-get install zsh)"
else
  echo "zsh is not installed: its completion is not run here"
fi

[ $failures = 0 ] && echo "completion ok"
exit $((failures != 0))
