# The zsh completion function run in zsh with the completion system's calls
# stood in for (compadd filters by the typed prefix, compset -P moves a
# prefix aside, _files tells its arguments), printing what it offers for
# each case; tests/completion_test.sh compares.
#   zsh -f tests/completion_zsh.zsh DIRECTORY_OF_DTCHECK_COMPLETION
fpath=($1 $fpath)
autoload -Uz _dtcheck
typeset -a out
compadd() {
  local from_array=0
  while [[ $1 == -* ]]; do
    case $1 in
      (-a) from_array=1; shift ;;
      (-S) shift 2 ;;
      (--) shift; break ;;
      (*) shift ;;
    esac
  done
  local -a candidates
  if (( from_array )); then
    local name
    for name in "$@"; do candidates+=("${(@P)name}"); done
  else
    candidates=("$@")
  fi
  local c
  for c in $candidates; do [[ $c == ${PREFIX}* ]] && out+=("$IPREFIX$c"); done
}
compset() {
  local rest=${PREFIX##${~2}}
  [[ $rest == $PREFIX ]] && return 1
  IPREFIX+=${PREFIX[1,$(( $#PREFIX - $#rest ))]}
  PREFIX=$rest
}
_files() { out+=("files:$*") }
offered() {
  local -a words
  words=("$@")
  CURRENT=$#
  PREFIX=${words[CURRENT]}
  IPREFIX=
  out=()
  _dtcheck
  print -r -- "${(j:|:)${(@o)out}}"
}
offered dtcheck --sch
offered dtcheck --confd
offered dtcheck ip
offered dtcheck "or(po"
offered dtcheck "or(port, ip4"
offered dtcheck port po
offered dtcheck --schema x.schema ne
offered dtcheck --schema ""
offered dtcheck --confdir ""
offered dtcheck --confdir=/t
offered dtcheck --format ""
offered dtcheck --format json po
